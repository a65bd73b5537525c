/*
 * Keeps a queue of file jobs (local copies and moves, and FTP transfers made by a wired maker),
 * each owning a worker thread that starts held. Queueing builds a TThreadItem, points the worker's
 * reports at the bridge object, appends a row and calls StartNextJob, which resumes one suspended
 * job only when no pausable job runs. When a worker's thread finishes, terminationHandler runs
 * through the bridge: it takes the job out of jobs_ and byId_, writes the outcome into its row,
 * clears the row's jobId and schedules again. jobs_ owns the items; byId_ only indexes them; rows
 * outlive their jobs.
 */
#include "fileops/FileOpsList.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <algorithm>

#include "fileops/FtpAddress.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"
#include "records/RecordFileCommands.h"

namespace pellmora {

namespace {

// Only the time of day, in the locale's long format; the date is dropped.
QString longTime(const QDateTime& t) { return QLocale().toString(t.time(), QLocale::LongFormat); }

QString speedText(double kbPerSecond) {
    QLocale locale;
    // Without group separators, 1234.5 shows as "1234.50 kb/s" and not "1,234.50 kb/s" in an
    // English locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(kbPerSecond, 'f', 2) + " kb/s";
}

}  // namespace

// An empty failure means success, e.g. "<time>  Moved  a -> b"; otherwise "<time>  Not moved  a ->
// b: <failure>".
QString MoveLogLine(const TMoveDone& move) {
    const QString what = move.source + " -> " + move.destination;
    return longTime(move.time) + "  " +
           (move.failure.isEmpty() ? "Moved  " + what : "Not moved  " + what + ": " + move.failure);
}

TFileOpsList::TFileOpsList(Prompter& prompter, TOverwriteAsker& overwriteAsker)
    : prompter_(prompter), overwriteAsker_(overwriteAsker), bridge_(std::make_unique<QObject>()) {
    // Each new worker gets a copy of this function when it is queued, so a later change reaches
    // only later jobs.
    FreeSpace = [](const QString& path) { return freeSpaceOf(path); };
}

TFileOpsList::~TFileOpsList() {
    // Workers still alive get no more answers from us: each ends at its next
    // step, and the calls it has posted go with the bridge.
    for (auto& job : jobs_) job->worker->Detach();
    // The bridge goes before the jobs, which drops its queued calls and the finished connections,
    // so terminationHandler cannot run while the list is being torn down.
    bridge_.reset();
    byId_.clear();
    jobs_.clear();
}

// Returns the smallest positive id that no live job holds, so ids of ended jobs are reused: with
// live jobs 1 and 3 this gives 2. Ended rows hold 0, so a reused id never matches an old row.
int TFileOpsList::NewJobId() const {
    for (int id = 1;; ++id)
        if (!JobById(id)) return id;
}

TThreadItem* TFileOpsList::JobById(int id) const { return byId_.value(id, nullptr); }

TThreadItem* TFileOpsList::JobOfRow(int row) const {
    // Out-of-range rows and ended rows (jobId 0) give null.
    if (row < 0 || row >= rows_.size() || rows_[row].jobId == 0) return nullptr;
    return JobById(rows_[row].jobId);
}

int TFileOpsList::RowOfJob(int id) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].jobId == id) return i;
    return -1;
}

int TFileOpsList::QueueCopy(const QString& source, const QString& destination) {
    // Both paths are made absolute here, so the worker and the row see full paths.
    return queue(false, fullPath(source), fullPath(destination));
}

int TFileOpsList::QueueMove(const QString& source, const QString& destination) {
    return queue(true, fullPath(source), fullPath(destination));
}

int TFileOpsList::queue(bool move, const QString& source, const QString& destination) {
    const int id = NewJobId();
    auto job = std::make_unique<TThreadItem>();
    job->id = id;
    job->kind = 3;
    auto made = std::make_unique<TSimpleCopyFileThread>(move, destination, source, id);
    TSimpleCopyFileThread& w = *made;
    job->worker = std::move(made);
    // Questions and progress from this worker run on the bridge's thread and stop when the bridge
    // is destroyed.
    w.UiContext = bridge_.get();
    w.prompter = &prompter_;
    w.overwriteAsker = &overwriteAsker_;
    w.FreeSpace = FreeSpace;
    w.OnProgress = [this](TSimpleCopyFileThread& worker) { progressHandler(worker); };
    // A record moved by the record commands follows its file when the job has it in place.
    if (move) w.MoveFollowUp = TakeMoveFollowUp(source, destination);
    TFileOpRow row;
    row.icon = move ? kIconMove : kIconCopy;
    row.name = QFileInfo(source).fileName();
    row.description = source + " -> " + destination;
    return addJob(std::move(job), row);
}

int TFileOpsList::QueueFtpDownload(const QString& url, const QString& destination) {
    return queueFtp(false, url, destination);
}

int TFileOpsList::QueueFtpUpload(const QString& source, const QString& url) {
    return queueFtp(true, source, url);
}

int TFileOpsList::queueFtp(bool upload, const QString& source, const QString& destination) {
    if (!FtpJobs) {
        qCWarning(lcFileOps) << "no FTP worker is wired; the job is not queued";
        // 0 is never a job id, because NewJobId starts at 1, so callers can treat it as "not
        // queued".
        return 0;
    }
    TFtpJobRequest r;
    r.upload = upload;
    r.source = source;
    r.destination = destination;
    r.id = NewJobId();
    r.uiContext = bridge_.get();
    r.prompter = &prompter_;
    r.overwriteAsker = &overwriteAsker_;
    r.onProgress = [this](TFileJob& worker) { progressHandler(worker); };
    r.freeSpace = FreeSpace;
    auto job = std::make_unique<TThreadItem>();
    job->id = r.id;
    job->kind = 4;
    job->worker = FtpJobs->MakeFtpJob(r);
    // If the maker gives no worker, the reserved id is left unused and nothing is added.
    if (!job->worker) return 0;
    TFileOpRow row;
    row.icon = upload ? kIconFtpUpload : kIconFtpDownload;
    row.name = "Unknown";
    // A password in an address is never shown.
    row.description = upload ? source + " -> " + MaskFtpAddress(destination)
                             : MaskFtpAddress(source) + " -> " + destination;
    return addJob(std::move(job), row);
}

int TFileOpsList::addJob(std::unique_ptr<TThreadItem> job, TFileOpRow row) {
    const int id = job->id;
    TFileJob& w = *job->worker;
    row.status = "Starting...";
    // A local worker's StartTime is set when it is constructed, so the row shows the queueing
    // time; Run sets it again later.
    row.startTime = longTime(w.StartTime);
    row.jobId = id;
    // The worker holds until the scheduler resumes it, so its end cannot come before this.
    w.Start();
    // Since bridge_ is the context object, the handler runs on the bridge's thread, not the
    // worker's thread that emits finished.
    connect(w.Thread(), &QThread::finished, bridge_.get(), [this, id] { terminationHandler(id); });
    byId_.insert(id, job.get());
    jobs_.push_back(std::move(job));
    Q_EMIT rowAboutToBeAdded(rows_.size());
    rows_.append(row);
    Q_EMIT rowAdded(rows_.size() - 1);
    // If nothing else is running, this may resume the new job at once.
    StartNextJob();
    return id;
}

void TFileOpsList::DeleteFileNow(const QString& path) {
    // A read-only file goes too: on this system only its folder's rights count.
    if (!QFile::remove(fullPath(path))) qCWarning(lcFileOps) << "file not deleted";
    StartNextJob();
}

void TFileOpsList::StartNextJob() {
    int running = 0, suspended = 0;
    // Walks backwards so that removeAt does not shift rows that are still to be visited. For
    // example, with rows [ended, suspended A, suspended B] and nothing running, the ended row is
    // dropped if autoDelete is on, and A is resumed.
    for (int i = rows_.size() - 1; i >= 0; --i) {
        TThreadItem* job = JobOfRow(i);
        if (!job) {
            if (autoDelete_) {
                Q_EMIT rowAboutToBeRemoved(i);
                rows_.removeAt(i);
                Q_EMIT rowRemoved(i);
            }
            continue;
        }
        // Jobs that cannot pause are neither counted nor able to hold the queue.
        if (!job->canPause) continue;
        if (job->worker->Suspended())
            ++suspended;
        else
            ++running;
    }
    if (running == 0 && suspended > 0) {
        // Forward order, so the oldest suspended row is resumed first.
        for (int i = 0; i < rows_.size(); ++i) {
            TThreadItem* job = JobOfRow(i);
            if (job && job->worker->Suspended()) {
                job->worker->Resume();
                break;
            }
        }
    }
    Q_EMIT jobsChanged();
}

void TFileOpsList::Go(int row) {
    TThreadItem* job = JobOfRow(row);
    // This can run a job beside one that is already running; StartNextJob never suspends anything.
    if (job && job->canPause && job->worker->Suspended()) job->worker->Resume();
    Q_EMIT jobsChanged();
}

void TFileOpsList::Pause(int row) {
    TThreadItem* job = JobOfRow(row);
    if (job && job->canPause && !job->worker->Suspended()) job->worker->Suspend();
    Q_EMIT jobsChanged();
}

void TFileOpsList::CancelOperation(int row) {
    TThreadItem* job = JobOfRow(row);
    if (job && job->canCancel) {
        // The request goes first, so a queued worker never starts a step before seeing it.
        job->worker->Terminate();
        // A held worker must wake to see the request, end and emit finished; otherwise its row
        // would never end.
        if (job->worker->Suspended()) job->worker->Resume();
    }
    Q_EMIT jobsChanged();
}

TFileOpsToolbar TFileOpsList::ToolbarFor(int row) const {
    TFileOpsToolbar t;
    const TThreadItem* job = JobOfRow(row);
    if (!job) return t;
    t.pauseEnabled = job->canPause;
    t.goEnabled = job->canPause;
    // A running job gets Pause enabled and Go disabled; a suspended one gets Pause checked and
    // disabled, and Go enabled. A row with no job leaves every flag false.
    if (t.pauseEnabled || t.goEnabled) t.pauseChecked = job->worker->Suspended();
    t.pauseEnabled = !t.pauseChecked;
    t.goEnabled = !t.pauseEnabled;
    t.cancelEnabled = job->canCancel;
    return t;
}

void TFileOpsList::SetAutoDeleteDone(bool on) {
    autoDelete_ = on;
    // Turning this on drops the ended rows at once.
    StartNextJob();
}

void TFileOpsList::progressHandler(TFileJob& worker) {
    const int row = RowOfJob(worker.Id);
    // The job's row is looked up on every report; it writes e.g. "42%" and the speed, then
    // notifies the model.
    if (row < 0) return;
    rows_[row].status = QString("%1%").arg(worker.Percent);
    rows_[row].speed = speedText(worker.Speed);
    Q_EMIT rowChanged(row);
}

void TFileOpsList::terminationHandler(int id) {
    auto it =
        std::find_if(jobs_.begin(), jobs_.end(), [id](const auto& job) { return job->id == id; });
    if (it == jobs_.end()) return;
    // The item is moved out of jobs_ so it stays alive until its row is written; byId_ is cleared
    // at the same time, so lookups no longer find it.
    std::unique_ptr<TThreadItem> job = std::move(*it);
    jobs_.erase(it);
    byId_.remove(id);
    TFileJob& w = *job->worker;
    // Blocks until the thread has really returned, so EndTime, Done and Aborted are read safely
    // and the worker can be destroyed.
    w.Wait();
    const int row = RowOfJob(id);
    if (row >= 0) {
        TFileOpRow& r = rows_[row];
        r.endTime = longTime(w.EndTime);
        // Aborted wins over Done; the last percent is kept, e.g. "Aborted 42%".
        r.status = (w.Aborted ? "Aborted " : w.Done ? "Done " : "Failed ") + r.status;
        r.jobId = 0;
        Q_EMIT rowChanged(row);
        Q_EMIT jobEnded(r);
    }
    job.reset();
    StartNextJob();
}

}  // namespace pellmora
