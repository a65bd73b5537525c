/*
 * Runs a Python script as a child process, reads the port it prints first and builds loopback URLs
 * on that port; the process is killed when the object goes.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace pellmora::test {

// A Python server script started on 127.0.0.1 that prints its port first.
class TestServer {
public:
    explicit TestServer(const QString& script, const QStringList& args = {}) {
        proc.setProgram("/usr/bin/python3");
        proc.setArguments(QStringList{script} + args);
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.start();
        // Start and first output each get ten seconds; if either fails, port stays 0.
        if (proc.waitForStarted(10000) && proc.waitForReadyRead(10000))
            port = QString::fromUtf8(proc.readLine()).trimmed().toInt();
    }
    ~TestServer() {
        proc.kill();
        proc.waitForFinished(5000);
    }
    QString url(const QString& path) const {
        return QString("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

    QProcess proc;
    int port = 0;
};

}  // namespace pellmora::test
