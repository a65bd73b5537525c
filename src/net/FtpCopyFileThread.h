#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

#include "fileops/CopyFileThread.h"
#include "fileops/FtpAddress.h"
#include "fileops/JobThread.h"
#include "net/FtpSession.h"

namespace pellmora {

// Asks for an FTP password without showing what is typed; false on cancel.
class TFtpPasswordAsker {
public:
    virtual ~TFtpPasswordAsker() = default;
    virtual bool AskFtpPassword(const QString& caption, const QString& prompt,
                                QString& password) = 0;

    // Passwords given during this run, by server and user, so that later jobs
    // need not ask again; kept in memory only. Empty when none is known.
    QString Remembered(const TFtpAddress& server, const QString& user) const;
    void Remember(const TFtpAddress& server, const QString& user, const QString& password);
    void Forget(const TFtpAddress& server, const QString& user);

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> remembered_;
};

// Percent done of an FTP transfer: 0 while the total is unknown (0), else
// rounded to the nearest integer with halves to even.
int FtpPercent(qint64 position, qint64 total);

// One FTP download (URL to local path) or upload (local path to URL) on a
// thread of its own; it starts suspended.
class TFTPCopyFileThread : public TJobThread {
public:
    TFTPCopyFileThread(bool upload, const QString& destination, const QString& source, int id);
    ~TFTPCopyFileThread() override;

    // Wiring, set before Start.
    TOverwriteAsker* overwriteAsker = nullptr;
    TFtpPasswordAsker* passwordAsker = nullptr;
    TFtpSecurity security;
    // Seconds without a byte after which a transfer fails.
    int StallSeconds = 60;
    std::function<void(TFTPCopyFileThread&)> OnProgress;
    std::function<qint64(const QString&)> FreeSpace;  // the platform's by default

    void Run() override;

    const bool Upload;
    const QString Source;
    const QString Destination;
    qint64 TotalSize = 0;
    qint64 Position = 0;
    qint64 ResumeOffset = 0;
    // The host asked for, for messages.
    QString Host() const { return address_.host; }

private:
    enum class Mode { NewFile, Overwrite, Resume };
    bool credentials();
    void download(TFtpSession& session);
    void upload(TFtpSession& session);
    void transferStart();
    bool workStep(qint64 count);
    void showError(const QString& text);

    TFtpAddress address_;
    QString user_, password_;
    bool passwordAsked_ = false, passwordRemembered_ = false;
    qint64 sinceSample_ = 0;
    qint64 lastCount_ = 0;
    qint64 sampleStart_ = 0;
    bool inTransfer_ = false;
};

}  // namespace pellmora
