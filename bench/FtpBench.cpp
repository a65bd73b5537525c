// FTP transfers against a local server: our worker beside plain libcurl on the same
// file, both in this process.
#include <curl/curl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/TestServer.h"
#include "bench/BenchSupport.h"
#include "net/FtpCopyFileThread.h"

using namespace pellmora;

namespace {

constexpr qint64 kSizeMb = 200;
constexpr qint64 kMaxSizeMb = 16 * 1024;
constexpr double kMinSeconds = 2.0;

// Seconds of one transfer by plain libcurl in this process, timed as ours is: the same
// file, no reports. upload: from local to url; otherwise from url to local.
double runCurl(bool upload, const QString& url, const QString& local) {
    FILE* file = std::fopen(QFile::encodeName(local).constData(), upload ? "rb" : "wb");
    if (!file) return bench::kMissing;
    CURL* curl = curl_easy_init();
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    if (upload) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READDATA, file);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(QFileInfo(local).size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    }
    QElapsedTimer t;
    t.start();
    const CURLcode rc = curl_easy_perform(curl);
    std::fclose(file);
    const double s = t.nsecsElapsed() / 1e9;
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        std::printf("curl failed: %s\n", curl_easy_strerror(rc));
        return bench::kMissing;
    }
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
    if (!w.Done) {
        std::printf("our transfer failed: %s\n", qPrintable(prompter.messages.value(0).text));
        return bench::kMissing;
    }
    return s;
}

// A file of megabytes MB of varied bytes, kept when it has that size already.
void makeFile(const QString& path, qint64 megabytes) {
    if (QFileInfo(path).size() == megabytes * 1024 * 1024) return;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 i = 0; i < megabytes; ++i) {
        for (int j = 0; j < block.size(); j += 64) block[j] = static_cast<char>(i + j);
        file.write(block);
    }
}

}  // namespace

void RunFtpBench(const QString& dir, bench::TFigures& f) {
    const QString root = dir + "/ftp-root";
    const QString local = dir + "/ftp-local";
    QDir().mkpath(root);
    QDir().mkpath(local);
    const QString big = root + "/big.bin";
    makeFile(big, kSizeMb);
    test::TestServer server(PELLMORA_FTP_SERVER, {root});
    if (server.port == 0) {
        std::printf("ftp: the local server did not start\n");
        f.Add("ftp_download_ratio", bench::kMissing, "ratio", 0.8, -1, true);
        f.Add("ftp_upload_ratio", bench::kMissing, "ratio", 0.8, -1, true);
        return;
    }
    const QString base = QString("ftp://user:secret@127.0.0.1:%1/").arg(server.port);
    const QString got = local + "/got.bin";

    // Transfers of a fraction of a second measure start-up and the machine's load more
    // than the transfer: a file that takes curl at least kMinSeconds, as far as the disk
    // holds four copies of it.
    qint64 sizeMb = kSizeMb;
    const double probe = runCurl(false, base + "big.bin", got);
    if (probe > 0 && probe < kMinSeconds) {
        const qint64 wanted = static_cast<qint64>(kSizeMb * kMinSeconds * 1.6 / probe) + 1;
        const qint64 room = QStorageInfo(dir).bytesAvailable() / (5 * 1024 * 1024);
        sizeMb = std::min({wanted, room, kMaxSizeMb});
        if (sizeMb < wanted)
            std::printf("ftp: room for %lld MB only, transfers may be shorter than %.0f s\n",
                        static_cast<long long>(sizeMb), kMinSeconds);
    }
    const QString timed = root + "/timed.bin";
    makeFile(timed, sizeMb);
    const qint64 size = sizeMb * 1024 * 1024;

    std::vector<double> down, up, cancel, downCurl, downOurs, upCurl, upOurs;
    // Five pairs: one stall of the local server in a pair decides little of the median.
    for (int i = 0; i < 5; ++i) {
        // Who goes first takes turns: the second of a pair writes into a page cache
        // that the first has just filled.
        const bool curlFirst = i % 2 == 0;
        double curlDown = 0, oursDown = 0, curlUp = 0, oursUp = 0;
        for (int turn = 0; turn < 2; ++turn) {
            QFile::remove(got);
            if ((turn == 0) == curlFirst)
                curlDown = runCurl(false, base + "timed.bin", got);
            else
                oursDown = runOurs(false, got, base + "timed.bin");
        }
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == curlFirst)
                curlUp = runCurl(true, base + "up-curl.bin", timed);
            else
                oursUp = runOurs(true, base + "up-ours.bin", got);
        }
        down.push_back(curlDown / oursDown);
        up.push_back(curlUp / oursUp);
        downCurl.push_back(curlDown);
        downOurs.push_back(oursDown);
        upCurl.push_back(curlUp);
        upOurs.push_back(oursUp);
        std::printf(
            "ftp run %d, %lld MB: download curl %.3f s, ours %.3f s; upload curl %.3f s, ours "
            "%.3f s\n",
            i + 1, static_cast<long long>(sizeMb), curlDown, oursDown, curlUp, oursUp);
    }
    for (int i = 0; i < 3; ++i) {
        // Cancel a running download, timed from the request to the job's end.
        QFile::remove(got);
        test::ScriptedPrompter prompter;
        TFTPCopyFileThread w(false, got, base + "timed.bin", 1);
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
    const auto median = [](const std::vector<double>& v) {
        return std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); })
                   ? bench::kMissing
                   : bench::Median(v);
    };
    // The first probe may run on a cold machine: say so when the transfers came out short.
    if (median(downCurl) < kMinSeconds || median(upCurl) < kMinSeconds)
        std::printf("ftp: curl's transfers took less than %.0f s: the figures weigh start-up\n",
                    kMinSeconds);
    f.Note("ftp_download_s", median(downOurs), "s", median(downCurl));
    f.Note("ftp_upload_s", median(upOurs), "s", median(upCurl));
    f.Add("ftp_download_ratio", median(down), "ratio", 0.8, -1, true);
    f.Add("ftp_upload_ratio", median(up), "ratio", 0.8, -1, true);
    f.Add("ftp_cancel_s", bench::Median(cancel), "s", 0.2);
    QFile::remove(got);
    QFile::remove(timed);
    QFile::remove(root + "/up-curl.bin");
    QFile::remove(root + "/up-ours.bin");
}
