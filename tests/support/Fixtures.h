/*
 * Test fixtures: ProgramDir builds a temporary portable program folder whose DefDb subfolder holds
 * a copy of the template catalogue, and two helpers write and read whole files. The folder and its
 * contents go when the ProgramDir is destroyed.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "platform/AppPaths.h"

namespace pellmora::test {

// A portable program folder in a temporary directory, holding the template catalogue.
class ProgramDir {
public:
    ProgramDir() {
        QDir().mkpath(dir.path() + "/DefDb");
        QFile::copy(PELLMORA_TEMPLATE, dir.path() + "/DefDb/CDB.pmc.template");
    }
    QString path(const QString& name = QString()) const {
        return name.isEmpty() ? dir.path() : dir.path() + "/" + name;
    }
    AppPaths paths() const { return AppPaths::portable(dir.path()); }
    QString templateFile() const { return path("DefDb/CDB.pmc.template"); }

    QTemporaryDir dir;
};

// Truncates first, so the file then holds exactly these bytes.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace pellmora::test
