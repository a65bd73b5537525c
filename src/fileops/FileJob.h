#pragma once

#include <QDateTime>
#include <QString>
#include <climits>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace pellmora {

class Prompter;
class TOverwriteAsker;

// A job's worker as the file-operations list drives it: a thread that starts
// held, is resumed, paused and cancelled by the list, and whose state the list
// reads during a report or after the end. Local copies and FTP transfers are two.
class TFileJob {
public:
    explicit TFileJob(int id) : Id(id) {}
    virtual ~TFileJob() = default;
    TFileJob(const TFileJob&) = delete;
    TFileJob& operator=(const TFileJob&) = delete;

    // Starts the thread, which waits until resumed. finished() of Thread() is
    // the end-of-job event.
    virtual void Start() = 0;
    virtual QThread* Thread() const = 0;
    virtual bool Wait(unsigned long ms = ULONG_MAX) = 0;
    virtual void Resume() = 0;
    virtual void Suspend() = 0;
    virtual bool Suspended() const = 0;
    // Asks the worker to stop at its next step.
    virtual void Terminate() = 0;
    // No more reports: every pending and later question gets its default answer.
    virtual void Detach() = 0;

    const int Id;
    int Percent = 0;
    int LastReportedPercent = 0;
    double Speed = 0;
    QDateTime StartTime;
    QDateTime EndTime;
    bool Done = false;
    bool Aborted = false;
};

// What an FTP job is made from.
struct TFtpJobRequest {
    bool upload = false;
    QString source;       // a local path or an FTP URL, by direction
    QString destination;  // the other one
    int id = 0;
    QObject* uiContext = nullptr;  // reports run on this object's thread
    Prompter* prompter = nullptr;
    TOverwriteAsker* overwriteAsker = nullptr;
    std::function<void(TFileJob&)> onProgress;
    std::function<qint64(const QString&)> freeSpace;
};

// Makes the workers of FTP jobs; the network layer implements it.
class TFtpJobMaker {
public:
    virtual ~TFtpJobMaker() = default;
    virtual std::unique_ptr<TFileJob> MakeFtpJob(const TFtpJobRequest& request) = 0;
};

}  // namespace pellmora
