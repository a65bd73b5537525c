#pragma once

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <functional>

namespace pellmora::test {

// Handles events until pred holds; false when it did not within the limit.
inline bool waitUntil(const std::function<bool()>& pred, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A file of size bytes whose content depends on seed; sparse files keep big ones cheap.
inline void makeFile(const QString& path, qint64 size, char seed = 'a', bool sparse = false) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (sparse) {
        f.resize(size);
        return;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(seed + i % 61);
    for (qint64 left = size; left > 0; left -= block.size())
        f.write(block.constData(), std::min<qint64>(left, block.size()));
}

// Starts this test program again for the cases of filter, with env added, and
// kills it with SIGKILL as soon as it prints line. False when it ended without
// printing it; output then holds what it printed.
inline bool killChildAtLine(const QString& filter, const QMap<QString, QString>& env,
                            const QByteArray& line, QByteArray* output = nullptr) {
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it) e.insert(it.key(), it.value());
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    if (!child.waitForStarted()) return false;
    QByteArray seen;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        while (child.canReadLine()) {
            const QByteArray l = child.readLine();
            seen += l;
            if (l.trimmed() == line) {
                ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
                child.waitForFinished();
                return true;
            }
        }
        if (child.state() != QProcess::Running) break;
        child.waitForReadyRead(1000);
    }
    if (child.state() == QProcess::Running) {
        child.kill();
        child.waitForFinished();
    }
    if (output) *output = seen + child.readAll();
    return false;
}

}  // namespace pellmora::test
