#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "support/Fixtures.h"

namespace pellmora::test {

// The desktop's opener, xdg-open, found first on PATH while the case runs.
struct FakeOpener {
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
    QString args = dir.filePath("args.txt");
    // Every file given to the opener, one a line, in the order of the calls.
    QString log = dir.filePath("opened.txt");
    // exitCode < 0: no opener at all.
    explicit FakeOpener(int exitCode, const QByteArray& says = {}) {
        if (exitCode >= 0) {
            writeFile(dir.filePath("xdg-open"),
                      "#!/bin/sh\nprintf '%s|' \"$@\" > '" + args.toUtf8() +
                          "'\nprintf '%s\\n' \"$1\" >> '" + log.toUtf8() + "'\necho '" + says +
                          "' >&2\nexit " + QByteArray::number(exitCode) + "\n");
            QFile::setPermissions(dir.filePath("xdg-open"),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        }
        // Without an opener nothing else on PATH may stand in for it (a browser).
        qputenv("PATH",
                exitCode >= 0 ? (dir.path().toUtf8() + ":" + oldPath) : dir.path().toUtf8());
    }
    ~FakeOpener() { qputenv("PATH", oldPath); }
    QStringList opened() const {
        return QString::fromUtf8(readFile(log)).split('\n', Qt::SkipEmptyParts);
    }
};

}  // namespace pellmora::test
