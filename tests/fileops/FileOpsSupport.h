#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

}  // namespace pellmora::test
