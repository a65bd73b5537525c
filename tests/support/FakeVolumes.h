#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include "platform/Volumes.h"

namespace pellmora::test {

// A mount table for tests: "/" is a fixed disk, and the given folders are
// mounted volumes of the given file-system types.
inline TVolumes fakeVolumes(const QList<QPair<QString, QString>>& mounts,
                            const QString& sysRoot = "/nonexistent-sys") {
    QString text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    int id = 2;
    for (const auto& m : mounts) {
        QString point = m.first;
        point.replace(" ", "\\040");
        text +=
            QString("%1 1 8:%2 / %3 rw - %4 src%1 rw\n").arg(id).arg(16 + id).arg(point, m.second);
        ++id;
    }
    return TVolumes(text, sysRoot);
}

}  // namespace pellmora::test
