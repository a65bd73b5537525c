/*
 * Reads each queued file's media lines, size and, when asked, adaptive CRC on worker threads,
 * while the storing thread takes the results in queue order. Queued paths sit in numbered slots
 * counted from base_: workers claim the number next_ while it lies less than ahead_ past base_,
 * fill the slot under the mutex and notify, and Take drops the slots before the path it wants,
 * then waits for that one. A stamp of the file taken before and after the reads tells whether the
 * facts describe one state of it; FactsStillHold compares it again when the facts are used. A
 * thread-local pointer, set by TScope, makes the pipeline reachable through Active on the storing
 * thread.
 */
#include "ingest/ImportPipeline.h"

#include <sys/stat.h>

#include <QFile>
#include <QThread>
#include <algorithm>

#include "ingest/MediaInfoDll6.h"
#include "ingest/adCRC.h"

namespace pellmora {

namespace {

// Each thread has its own active pipeline; TScope saves the one before it and puts it back, so
// nested scopes unwind in order.
thread_local TImportPipeline* t_active = nullptr;

// Nothing when stat fails, and then the facts get no stamp. Times are joined into nanoseconds: 5 s
// and 20 ns give 5000000020.
std::optional<TFileFacts::TStamp> stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    TFileFacts::TStamp s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

TFileFacts GatherFileFacts(const QString& path, bool withCrc) {
    TFileFacts f;
    f.path = path;
    f.withCrc = withCrc;
    const std::optional<TFileFacts::TStamp> before = stampOf(path);
    f.infoSize = ReadMediaInfo(path, f.lines);
    // Without a size from the media library nothing more is read: size stays 0, crc -1 and there
    // is no stamp.
    if (!f.infoSize) return f;
    if (!FileSizeOf(path, f.size)) f.size = 0;
    if (withCrc) f.crc = AdaptiveCrcOf(path);
    // A file that changed while it was read gives facts of no one state of it.
    if (before && stampOf(path) == before) f.stamp = before;
    return f;
}

bool FactsStillHold(const TFileFacts& facts) {
    return facts.stamp && stampOf(facts.path) == facts.stamp;
}

TImportPipeline::TImportPipeline(bool withCrc, int workers) : withCrc_(withCrc) {
    // For example, 12 cores give 8 workers and let 16 slots be gathered ahead.
    if (workers <= 0) workers = std::clamp(QThread::idealThreadCount(), 1, 8);
    ahead_ = 2 * workers;
    // The media library sets itself up on first use; once, before the workers race to it.
    (void)ReadLibraryTexts();
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TImportPipeline::~TImportPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void TImportPipeline::Add(const QString& path) {
    {
        std::lock_guard lock(mutex_);
        slots_.push_back(Slot{path, false, std::nullopt});
    }
    changed_.notify_all();
}

void TImportPipeline::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // With base_ 10 and ahead_ 4, slots 10 to 13 may be gathered; a worker sleeps while slot
        // next_ is not yet queued or lies beyond that window.
        changed_.wait(lock, [this] {
            return stopping_ ||
                   (next_ < base_ + slots_.size() && next_ < base_ + static_cast<size_t>(ahead_));
        });
        if (stopping_) return;
        // The number is claimed under the lock, so no two workers gather the same slot; the slow
        // reads then run unlocked.
        const size_t number = next_++;
        const QString path = slots_[number - base_].path;
        lock.unlock();
        TFileFacts facts = GatherFileFacts(path, withCrc_);
        lock.lock();
        // The storing side may have dropped the file meanwhile.
        if (number >= base_) {
            Slot& s = slots_[number - base_];
            s.facts = std::move(facts);
            s.done = true;
        }
        changed_.notify_all();
    }
}

std::optional<TFileFacts> TImportPipeline::Take(const QString& path) {
    std::unique_lock lock(mutex_);
    const auto it = std::find_if(slots_.begin(), slots_.end(),
                                 [&path](const Slot& s) { return s.path == path; });
    if (it == slots_.end()) return std::nullopt;
    // Dropping the earlier slots moves base_ by their count, so a slot's number still gives its
    // place as number - base_, and next_ is raised so that no worker starts on a dropped slot.
    const size_t skipped = static_cast<size_t>(it - slots_.begin());
    slots_.erase(slots_.begin(), it);
    base_ += skipped;
    next_ = std::max(next_, base_);
    changed_.notify_all();
    changed_.wait(lock, [this] { return stopping_ || slots_.front().done; });
    std::optional<TFileFacts> facts = std::move(slots_.front().facts);
    slots_.pop_front();
    ++base_;
    next_ = std::max(next_, base_);
    lock.unlock();
    changed_.notify_all();
    return facts;
}

TImportPipeline* TImportPipeline::Active() { return t_active; }

TImportPipeline::TScope::TScope(TImportPipeline& p) : previous_(t_active) { t_active = &p; }

TImportPipeline::TScope::~TScope() { t_active = previous_; }

}  // namespace pellmora
