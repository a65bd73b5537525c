#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "fileops/CopyFileThread.h"
#include "fileops/FileJob.h"
#include "records/RecordFileCommands.h"

namespace pellmora {

class Prompter;

// Row icons of the file-operations list.
enum FileOpIcon { kIconCopy = 4, kIconMove = 5, kIconFtpDownload = 6, kIconFtpUpload = 7 };

// One row of the list; it outlives its job.
struct TFileOpRow {
    int icon = kIconCopy;
    QString name;
    QString status;
    QString speed;
    QString startTime;
    QString endTime;
    QString description;
    int jobId = 0;  // 0 once the job has ended
};

// The log's line for a move done at once within a volume.
QString MoveLogLine(const TMoveDone& move);

// A live job.
struct TThreadItem {
    int id = 0;
    int kind = 3;  // 3 local copy or move, 4 FTP transfer
    std::unique_ptr<TFileJob> worker;
    bool canPause = true;
    bool canCancel = true;
};

// What the toolbar shows for the selected row.
struct TFileOpsToolbar {
    bool goEnabled = false;
    bool pauseEnabled = false;
    bool pauseChecked = false;
    bool cancelEnabled = false;
    bool operator==(const TFileOpsToolbar&) const = default;
};

// The file-operations queue: jobs in creation order, one running at a time,
// their rows, and the protocol with their workers. Lives on the UI thread.
class TFileOpsList : public QObject {
    Q_OBJECT
public:
    TFileOpsList(Prompter& prompter, TOverwriteAsker& overwriteAsker);
    ~TFileOpsList() override;

    int QueueCopy(const QString& source, const QString& destination);
    int QueueMove(const QString& source, const QString& destination);
    // FTP jobs; 0 when no maker of FTP workers is wired. The download's local
    // file and the upload's URL are taken as given.
    int QueueFtpDownload(const QString& url, const QString& destination);
    int QueueFtpUpload(const QString& source, const QString& url);
    void DeleteFileNow(const QString& path);
    int NewJobId() const;
    void StartNextJob();

    void Go(int row);
    void Pause(int row);
    void CancelOperation(int row);
    TFileOpsToolbar ToolbarFor(int row) const;

    bool AutoDeleteDone() const { return autoDelete_; }
    void SetAutoDeleteDone(bool on);

    const QList<TFileOpRow>& Rows() const { return rows_; }
    int JobCount() const { return static_cast<int>(jobs_.size()); }
    bool HasJobs() const { return !jobs_.empty(); }
    TThreadItem* JobById(int id) const;
    TThreadItem* JobOfRow(int row) const;
    int RowOfJob(int id) const;

    // Makes the workers of FTP jobs; none by default.
    TFtpJobMaker* FtpJobs = nullptr;
    // Makes a new worker's free-space reading (tests: a small disk).
    std::function<qint64(const QString&)> FreeSpace;

Q_SIGNALS:
    // Each change of the rows is told before and after, as item models need it.
    void rowAboutToBeAdded(int row);
    void rowAdded(int row);
    void rowChanged(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // A job has ended; its row holds the outcome.
    void jobEnded(const TFileOpRow& row);
    // Jobs started, paused or ended: the toolbar may change.
    void jobsChanged();

private:
    int queue(bool move, const QString& source, const QString& destination);
    int queueFtp(bool upload, const QString& source, const QString& destination);
    int addJob(std::unique_ptr<TThreadItem> job, TFileOpRow row);
    void progressHandler(TFileJob& worker);
    void terminationHandler(int id);

    Prompter& prompter_;
    TOverwriteAsker& overwriteAsker_;
    std::vector<std::unique_ptr<TThreadItem>> jobs_;
    QHash<int, TThreadItem*> byId_;  // the scheduler looks jobs up for every row
    QList<TFileOpRow> rows_;
    bool autoDelete_ = false;
    // Workers' reports run on this object; it goes first when the list goes.
    std::unique_ptr<QObject> bridge_;
};

}  // namespace pellmora
