#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/ImportLock.h"
#include "ingest/Aliases.h"

namespace pellmora {

class Prompter;
class TMainDataModule;
class TVolumes;
class TKnownIndex;

// What the folder-scan window asks of the main window.
class TFolderScanHost {
public:
    virtual ~TFolderScanHost() = default;
    // Makes the list show exactly the records of the last import.
    virtual void ShowLastImported() = 0;
    // Previews a file in the main window's player; false while there is none.
    virtual bool CanPreview() const = 0;
    virtual void PreviewFile(const QString& path) = 0;
};

// Import sensitivity levels: when a found file counts as known.
enum ImportSensLevel {
    SensNoCheck = 0,
    SensExactPath = 1,
    SensFileName = 2,
    SensAltNames = 3,
    SensAdaptiveCrc = 4,
};
// The captions the preferences dialog offers for the levels.
QStringList ImportSensCaptions();

// A file found by a scan.
struct TFoundFile {
    QString path;
    bool ticked = false;    // new to the catalogue, or ticked by the user
    bool imported = false;  // added by an import of this window
};

// What a walk could not read.
struct TWalkReport {
    QStringList unreadable;    // folders that could not be listed
    QStringList skippedNames;  // names that cannot be represented as text
    int loops = 0;             // folders reached again through a link
    void clear() { *this = TWalkReport(); }
    // One line for the status bar; empty when all went well.
    QString StatusLine() const;
};

// Where a scan or an import stands; passed to the progress callback.
struct TScanProgress {
    // Waiting: another import holds the server catalogue; done counts the polls.
    enum Phase { Walking, Comparing, Importing, Waiting } phase = Walking;
    QString path;  // the folder walked or the file imported
    int done = 0;  // entries walked, files compared or imported so far
};

// The addresses, names and fingerprints of catalogue records that a found file
// is compared with.
struct TKnownFiles {
    // Paths upper-cased as UTF-8, one after another in one buffer, found through a
    // table of hashes: a catalogue's paths cost their bytes, not a string each. A name
    // is the end of its path.
    struct TKey {
        uint64_t hash;
        size_t at;
        size_t size;
    };
    struct TKeyTable {
        std::vector<TKey> keys;
        std::vector<uint64_t> slots;  // hash's high half, then key index + 1; 0 is free
    };
    static uint64_t HashOf(std::string_view s) { return std::hash<std::string_view>()(s); }
    // An open table at most half full: a look-up mostly touches one slot, where a
    // search in a sorted list would miss the cache at every step.
    static void FillSlots(TKeyTable& table);
    static void PutSlot(TKeyTable& table, size_t k);
    // A key of a record that is gone; it stays in place until the tables are rebuilt.
    static constexpr size_t kGone = SIZE_MAX;
    std::string pathBytes;
    TKeyTable paths;
    TKeyTable names;  // file names, kept from level 2 on
    bool keepNames = true;
    QStringList altNames;                       // case-folded, sorted
    QList<QPair<qint64, qint32>> fingerprints;  // sorted by size
    // The record of each path key; filled only for the index kept between scans,
    // where names are kept too, one per path.
    std::vector<qint64> keyRecords;
    size_t goneKeys = 0;
    // The index's alternative names, case-folded, of the records in altRecords.
    TKeyTable alts;
    std::vector<qint64> altRecords;
    bool indexed = false;  // filled from the index: alternative names are in alts
    // Adaptive CRCs of walked files by the hash of their path, with the file's identity
    // then: an unchanged file is not read again.
    struct TSeenFile {
        qint64 dev = 0;
        qint64 ino = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        quint32 crc = 0;
        quint32 pad = 0;
    };
    mutable std::unordered_map<uint64_t, TSeenFile> seen;
    mutable bool seenChanged = false;
    void addPath(const QString& path);
    void addPathBytes(std::string_view utf8);
    // Adds a path of record n to tables already sorted.
    void addRecordPath(qint64 n, std::string_view utf8);
    // Adds the alternative names of record n (its ALTNAMES text) to tables already sorted.
    void addRecordAltNames(qint64 n, const QString& text);
    // Takes the paths and names of the records out of tables already sorted.
    void removeRecords(const QSet<qint64>& records);
    void addAltNames(const QStringList& lines);
    void sort();
    void clear() { *this = TKnownFiles(); }
    bool contains(const QString& path, int importSens) const;
    // The address and name tests (levels 1 and 2) of an upper-cased path.
    bool containsUpper(std::string_view upperKey, int importSens) const;

private:
    std::string_view view(const TKey& k) const { return {pathBytes.data() + k.at, k.size}; }
    bool has(const TKeyTable& table, std::string_view key) const;
};

// True when name matches a wildcard mask ("*" and "?", letter case ignored);
// "*.*" matches every name, as the user's platform has always done.
bool MaskMatches(const QString& mask, const QString& name);

// The folder walk, the comparison with the catalogue and the import of found
// files. Windows and the command-line tool drive it; it never opens a widget.
class TFolderScan {
public:
    TFolderScan(TMainDataModule& dm, Prompter& prompter, const TVolumes& volumes);
    ~TFolderScan();

    // Called after every walked entry and every imported file; a window lets
    // pending messages run here (and may call CommitPending first).
    std::function<void(const TScanProgress&)> OnProgress;

    void Stop() { stop_ = true; }
    void ClearStop() { stop_ = false; }
    bool StopRequested() const { return stop_; }

    // Walks entry's folder: the files of its subfolders (when included) before
    // its own, each matching the mask. Gives false when the walk was stopped.
    [[nodiscard]] bool ScanFolder(const TAliasInfo& entry, QStringList& out);
    const TWalkReport& LastWalk() const { return report_; }

    // The catalogue's known addresses, names and fingerprints for one run.
    [[nodiscard]] bool TakeSnapshot(int importSens);
    void ReleaseSnapshot();
    bool IsKnown(const QString& path) const;

    // Walks one entry and compares its files with the snapshot; new files come
    // ticked. Gives the number of new files.
    int ScanEntry(const TAliasInfo& entry, QList<TFoundFile>& files);

    // One scan run over several entries, as "Update" and pellmora-cli make it: the
    // snapshot, then each entry while no stop is asked (before(i), the walk and
    // comparison, after(i, files, fresh)), then the release. Gives the number of new
    // files, or -1 when the catalogue cannot be read: then no entry is scanned and
    // the message is shown, rather than every file taken for new.
    struct TEntryHooks {
        std::function<void(int index)> before;
        std::function<void(int index, QList<TFoundFile>& files, int fresh)> after;
    };
    int RunScan(int importSens, const QList<TAliasInfo>& entries, const TEntryHooks& hooks);

    // On a server catalogue, waits until no other import holds it and holds it until
    // UnlockImports (or until this scan goes): taken before the snapshot, released after
    // the last commit. Reports Waiting progress meanwhile; false when stopped or when the
    // server failed (the message is shown). Nothing on a catalogue file.
    [[nodiscard]] bool LockImports();
    void UnlockImports();

    // Starts an import run: clears the last-import marks.
    void BeginImport();
    // Adds every ticked, not yet imported file as a record; imported files are
    // unticked. A file that another program added since the snapshot is unticked
    // and skipped. Gives the number stored, or -1 after a failure (the message is
    // shown); files count only once the catalogue has committed them.
    int ImportEntry(QList<TFoundFile>& files);
    // Commits the records added so far, so that other work may write. False when
    // the catalogue refused them: they are ticked again and the run fails.
    [[nodiscard]] bool CommitPending();
    // Ends an import run: commits what is left.
    void EndImport();
    // A group of records was refused by the catalogue during this run.
    bool ImportRefused() const { return refused_; }
    // Why the catalogue refused the run's last record or group; empty when it did not.
    QString ImportFailure() const { return failure_; }

private:
    struct Walk;
    enum class AddResult { Added, Known, Failed };
    void progress(TScanProgress::Phase phase, const QString& path, int done);
    bool walkFolder(const TAliasInfo& entry, QStringList& out, std::vector<signed char>* verdicts);
    AddResult addGrouped(TFoundFile& file);
    bool openGroup();
    bool learnNewRecords();
    bool knownSinceSnapshot(const QString& path) const;

    TMainDataModule& dm_;
    Prompter& prompter_;
    const TVolumes& volumes_;
    std::atomic<bool> stop_{false};
    TWalkReport report_;
    TImportLock importLock_;
    bool locking_ = false;  // LockImports took the lock for this run

    int sens_ = 0;
    TKnownFiles known_;
    std::unique_ptr<TKnownIndex> index_;  // the catalogue's addresses kept between scans
    // Records other programs added after the snapshot, read inside each group's
    // write transaction: two imports at once store each file once.
    TKnownFiles added_;
    qint64 seenNumber_ = 0;    // the highest record number read so far
    QSet<qint64> ownNumbers_;  // records this scan added

    bool groupOpen_ = false;
    bool grouping_ = true;
    bool refused_ = false;
    QString failure_;
    int groupCount_ = 0;
    int entryStored_ = 0;
    QList<TFoundFile*> pendingFiles_;  // added in the open group, not yet committed
    QList<qint64> pendingNumbers_;
    QElapsedTimer groupAge_;
};

}  // namespace pellmora
