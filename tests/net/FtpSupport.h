#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "support/TestServer.h"

namespace pellmora::test {

// A real FTP server on 127.0.0.1 serving a temporary folder: "user" / "secret"
// may read and write, anonymous may read.
struct FtpServer {
    QTemporaryDir root;
    std::unique_ptr<TestServer> server;

    explicit FtpServer(const QStringList& options = {}) {
        server = std::make_unique<TestServer>(QString(PELLMORA_TEST_DIR) + "/support/ftp_server.py",
                                              QStringList{root.path()} + options);
    }
    int port() const { return server->port; }
    // An address on this server, credentials before the host when given.
    QString url(const QString& path, const QString& credentials = "user:secret") const {
        const QString who = credentials.isEmpty() ? QString() : credentials + "@";
        return "ftp://" + who + QString("127.0.0.1:%1/").arg(port()) + path;
    }
    QString file(const QString& path) const { return root.filePath(path); }
};

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace pellmora::test
