#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellmora {

// What importing a file reads from the file itself: the finished per-file result
// that the storing step writes into the record.
struct TFileFacts {
    // The file as seen before and after the reads; facts hold only while it is unchanged.
    struct TStamp {
        dev_t dev = 0;
        ino_t ino = 0;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        bool operator==(const TStamp&) const = default;
    };
    QString path;
    std::optional<qint64> infoSize;  // the media library's size; nothing when it had none
    QStringList lines;               // the INFO lines
    qint64 size = 0;                 // the size as the file opens, 0 when it does not
    bool withCrc = false;
    qint32 crc = -1;              // the stored form of the adaptive CRC, when asked for
    std::optional<TStamp> stamp;  // nothing when the file changed while it was read
};

// Reads a file's facts; safe on any thread.
TFileFacts GatherFileFacts(const QString& path, bool withCrc);
// True when the file at facts.path is still the one the facts were read from.
bool FactsStillHold(const TFileFacts& facts);

// Gathers the facts of queued files on worker threads, a bounded number ahead of
// the one being stored, so that reading the next files overlaps storing this one.
class TImportPipeline {
public:
    // workers 0: one per core.
    explicit TImportPipeline(bool withCrc, int workers = 0);
    ~TImportPipeline();
    TImportPipeline(const TImportPipeline&) = delete;
    TImportPipeline& operator=(const TImportPipeline&) = delete;

    // Whether the adaptive CRC is gathered too; the storing side says what it stores.
    void SetWithCrc(bool on) { withCrc_ = on; }
    // Files are gathered in the order they are queued.
    void Add(const QString& path);
    // How many files may wait queued ahead of the one being stored.
    int Ahead() const { return ahead_; }
    // The facts of path, waiting while they are being gathered; the queued files
    // before it are dropped. Nothing when path is not queued.
    std::optional<TFileFacts> Take(const QString& path);

    // The pipeline of the import under way on this thread, if any.
    static TImportPipeline* Active();
    // Makes a pipeline the active one for its lifetime.
    class TScope {
    public:
        explicit TScope(TImportPipeline& p);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        TImportPipeline* previous_;
    };

private:
    struct Slot {
        QString path;
        bool done = false;
        std::optional<TFileFacts> facts;
    };
    void work();

    std::atomic<bool> withCrc_;
    int ahead_ = 2;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> slots_;  // from the first one not yet taken
    size_t base_ = 0;         // the number of the front slot since the start
    size_t next_ = 0;         // the number of the next slot to gather
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace pellmora
