/*
 * Holds a grabber's results, status and events, and runs the web grabber's background workers.
 * workers_ holds the running workers; threads_ owns every worker object until its thread is
 * joined. reap frees finished workers on the grabber's thread. Each search or fetch clears the
 * error, sets busy and starts workers; their ends clear busy and fire the end events.
 */
#include "net/InfGather.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "net/GatherParse.h"
#include "net/GatherThread.h"

namespace pellmora {

void TInfHolder::SetDetail(const QString& name, const QString& value) {
    // A linear search: a repeated name keeps its first position and takes the new value.
    for (auto& d : Details) {
        if (d.first == name) {
            d.second = value;
            return;
        }
    }
    Details.append({name, value});
}

TInfCustomGather::TInfCustomGather(QObject* parent) : QObject(parent) {}

TInfCustomGather::~TInfCustomGather() = default;

void TInfCustomGather::SetSearchText(const QString& text) {
    // An unchanged text keeps the results; a new one clears them.
    if (text == searchText_) return;
    searchText_ = text;
    ClearResults();
}

void TInfCustomGather::SetStatus(const QString& text) {
    status_ = text;
    if (OnStatusChanged) OnStatusChanged(*this);
}

void TInfCustomGather::SetError(const QString& text) {
    error_ = text;
    // Empty text clears the error but leaves the shown status as it is.
    if (!text.isEmpty()) SetStatus(text);
}

void TInfCustomGather::ClearResults() {
    results_.clear();
    selected_ = -1;
    // Bumping the generation makes workers drop reports about the old list.
    ++generation_;
}

int TInfCustomGather::AddResult(const QString& title) {
    auto r = std::make_unique<TInfHolder>();
    r->Title = title;
    results_.push_back(std::move(r));
    return int(results_.size()) - 1;
}

void TInfCustomGather::SetSelected(int index) {
    // -1 or any other out-of-range index is ignored, so a selection cannot be cleared here.
    if (index == selected_ || index < 0 || index >= ResultCount()) return;
    selected_ = index;
}

void TInfCustomGather::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (OnBusyChanged) OnBusyChanged(*this);
}

TInfInternalWebGather::TInfInternalWebGather(const TIniConfig& config, QObject* parent)
    : TInfCustomGather(parent), config_(config) {
    name_ = QStringLiteral("Internal Web Grabber");
}

TInfInternalWebGather::~TInfInternalWebGather() {
    // The workers' downloads end at once; their last reports are taken here and
    // dropped, so none waits for a grabber that is gone.
    dying_ = true;
    StopAll();
    // Taken out of the list first: the ends delivered here reap it too.
    const auto threads = std::move(threads_);
    threads_.clear();
    for (const auto& t : threads) {
        // Delivering queued calls lets each blocked report return, so the thread can finish. The
        // loop waits 20 ms at a time.
        while (!t->wait(QDeadlineTimer(20)))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

QString TInfInternalWebGather::SourceName(int index) const {
    switch (index) {
        case 0:
            return QStringLiteral("IMDb");
        case 1:
            return QStringLiteral("KinoPoisk");
        default:
            return QString();
    }
}

QString TInfInternalWebGather::SourceAddress(int index) const {
    QString address;
    if (index == 0) address = config_.GatherImdbAddress;
    if (index == 1) address = config_.GatherKinoPoiskAddress;
    while (address.endsWith('/')) address.chop(1);
    return address;
}

QString TInfInternalWebGather::SourceLanguage(int index) const {
    switch (index) {
        case 0:
            return QStringLiteral("EN");
        case 1:
            return QStringLiteral("RU");
        default:
            return QString();
    }
}

void TInfInternalWebGather::SetSource(int index) {
    // The source cannot change while a job runs; indices out of range are ignored.
    if (index == source_ || Busy() || index < 0 || index >= kSourceCount) return;
    source_ = index;
}

void TInfInternalWebGather::SetMaxThreads(int n) {
    // 0 is allowed and means one worker per index; the range is 0 to 255.
    if (n == maxThreads_ || n < 0 || n >= 256) return;
    maxThreads_ = n;
}

void TInfInternalWebGather::Search() {
    if (SearchText().isEmpty()) return;
    SetError(QString());
    setBusy(true);
    // A search worker takes no indices.
    startWorker(0, {});
}

void TInfInternalWebGather::FetchSelected() {
    if (Selected() >= 0) FetchDetails({Selected()}, true);
}

void TInfInternalWebGather::FetchAll() {
    QList<int> all;
    for (int i = 0; i < ResultCount(); ++i) all.append(i);
    if (!all.isEmpty()) FetchDetails(all, false);
}

void TInfInternalWebGather::FetchDetails(const QList<int>& indices, bool force) {
    if (indices.isEmpty()) return;
    SetError(QString());
    setBusy(true);
    // Forced fetches run in mode 2, others in mode 1; each dealt list gets its own worker.
    for (const QList<int>& mine : DealGatherIndices(indices, Multithread, maxThreads_))
        startWorker(force ? 2 : 1, mine);
}

void TInfInternalWebGather::StopAll() {
    // Only asks; the ends arrive later through workerEnded.
    for (TWebGatherThread* w : workers_) w->Stop();
}

void TInfInternalWebGather::startWorker(int mode, const QList<int>& indices) {
    reap();
    auto worker = std::make_unique<TWebGatherThread>(*this, mode, SearchText(), indices);
    TWebGatherThread* w = worker.get();
    // The queued connection makes reap run on the grabber's thread after the thread has finished.
    connect(w, &QThread::finished, this, &TInfInternalWebGather::reap, Qt::QueuedConnection);
    threads_.push_back(std::move(worker));
    workers_.append(w);
    w->start();
}

void TInfInternalWebGather::workerEnded(TWebGatherThread* worker) {
    workers_.removeOne(worker);
    // Busy clears when the last worker of any kind ends.
    if (workers_.isEmpty()) setBusy(false);
    if (worker->Mode() == 0) {
        if (OnSearchEnded) OnSearchEnded(*this);
        return;
    }
    // Detail completion fires only when no detail worker is left; search workers do not count.
    for (const TWebGatherThread* w : workers_)
        if (w->Mode() != 0) return;
    if (OnAllDetailsDone) OnAllDetailsDone(*this);
}

void TInfInternalWebGather::reap() {
    std::erase_if(threads_, [](const std::unique_ptr<TWebGatherThread>& t) {
        // Only finished threads are removed; their wait returns at once, and erasing them frees
        // the worker.
        return t->isFinished() && t->wait();
    });
}

}  // namespace pellmora
