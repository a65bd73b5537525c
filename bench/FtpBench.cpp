// FTP transfers against a local server: our worker beside curl on the same file.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/TestServer.h"
#include "bench/BenchSupport.h"
#include "net/FtpCopyFileThread.h"

using namespace pellmora;

namespace {

constexpr qint64 kSizeMb = 200;

// Seconds of one run of curl with args.
double runCurl(const QStringList& args) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start("curl", QStringList{"-s", "-S"} + args);
    p.waitForFinished(600000);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitCode() != 0) std::printf("curl failed: %s\n", p.readAllStandardError().constData());
    return s;
}

// Seconds of one transfer by our worker, reports included.
double runOurs(bool upload, const QString& destination, const QString& source) {
    test::ScriptedPrompter prompter;
    TFTPCopyFileThread w(upload, destination, source, 1);
    w.prompter = &prompter;
    int reports = 0;
    w.OnProgress = [&reports](TFTPCopyFileThread&) { ++reports; };
    QElapsedTimer t;
    t.start();
    w.Resume();
    w.Run();
    const double s = t.nsecsElapsed() / 1e9;
    if (!w.Done)
        std::printf("our transfer failed: %s\n", qPrintable(prompter.messages.value(0).text));
    return s;
}

}  // namespace

void RunFtpBench(const QString& dir, bench::TFigures& f) {
    const QString root = dir + "/ftp-root";
    const QString local = dir + "/ftp-local";
    QDir().mkpath(root);
    QDir().mkpath(local);
    const QString big = root + "/big.bin";
    const qint64 size = kSizeMb * 1024 * 1024;
    if (QFileInfo(big).size() != size) {
        QFile file(big);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < kSizeMb; ++i) {
            for (int j = 0; j < block.size(); j += 64) block[j] = static_cast<char>(i + j);
            file.write(block);
        }
    }
    test::TestServer server(PELLMORA_FTP_SERVER, {root});
    if (server.port == 0) {
        std::printf("ftp: the local server did not start\n");
        return;
    }
    const QString base = QString("ftp://user:secret@127.0.0.1:%1/").arg(server.port);
    const QString got = local + "/got.bin";

    std::vector<double> down, up, cancel;
    // Five pairs: one stall of the local server in a pair decides little of the median.
    for (int i = 0; i < 5; ++i) {
        // Who goes first takes turns: the second of a pair writes into a page cache
        // that the first has just filled.
        const bool curlFirst = i % 2 == 0;
        double curlDown = 0, oursDown = 0, curlUp = 0, oursUp = 0;
        for (int turn = 0; turn < 2; ++turn) {
            QFile::remove(got);
            if ((turn == 0) == curlFirst)
                curlDown = runCurl({"-o", got, base + "big.bin"});
            else
                oursDown = runOurs(false, got, base + "big.bin");
        }
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == curlFirst)
                curlUp = runCurl({"-T", big, base + "up-curl.bin"});
            else
                oursUp = runOurs(true, base + "up-ours.bin", got);
        }
        down.push_back(curlDown / oursDown);
        up.push_back(curlUp / oursUp);
        std::printf(
            "ftp run %d: download curl %.3f s, ours %.3f s; upload curl %.3f s, ours %.3f s\n",
            i + 1, curlDown, oursDown, curlUp, oursUp);
    }
    for (int i = 0; i < 3; ++i) {
        // Cancel a running download, timed from the request to the job's end.
        QFile::remove(got);
        test::ScriptedPrompter prompter;
        TFTPCopyFileThread w(false, got, base + "big.bin", 1);
        w.prompter = &prompter;
        std::atomic<qint64> position{0};
        w.OnProgress = [&position](TFTPCopyFileThread& t) { position = t.Position; };
        w.Start();
        w.Resume();
        while (position < size / 4) QThread::msleep(1);
        QElapsedTimer t;
        t.start();
        w.Terminate();
        w.Wait();
        cancel.push_back(t.nsecsElapsed() / 1e9);
        if (!w.Aborted) std::printf("ftp: the cancelled download did not end aborted\n");
    }
    f.Add("ftp_download_ratio", bench::Median(down), "ratio", 0.8, -1, true);
    f.Add("ftp_upload_ratio", bench::Median(up), "ratio", 0.8, -1, true);
    f.Add("ftp_cancel_s", bench::Median(cancel), "s", 0.2);
    QFile::remove(got);
    QFile::remove(root + "/up-curl.bin");
    QFile::remove(root + "/up-ours.bin");
}
