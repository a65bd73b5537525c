/*
 * Holds the recheck window's work over the catalogue: a missing-files check that lists on-disk
 * records whose file is gone, and an unknown-CRC check that lists records whose adaptive CRC is
 * stored as -1. Each run fills rows_, sorts it by name and sets status_. The user's decisions (new
 * link, delete, make phantom, computed CRC) change only each row's icon and text and raise
 * pending_. Apply then writes them in one transaction with a nested one per row and reruns the
 * same check. The autofix folder list is decoded from the configuration on construction and
 * encoded back in the destructor; free helpers give its stored form and its file form.
 */
#include "maintenance/RecheckLogic.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "app/IniUnit.h"
#include "catalogue/CatalogueVolumes.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Code points 1 to 32 count as blanks; 0 is not among them because DecodeDirList stops at the
// first NUL before it scans.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// Adds a trailing '/' only when one is missing, so "/a/" and "/a" both give "/a/", and an empty
// folder gives "/".
QString withSeparator(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

// Takes everything after the last '/'; with no '/' lastIndexOf gives -1 and the whole path comes
// back, and a path ending in '/' gives an empty name.
QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

}  // namespace

// The lone empty folder is special-cased because joining it would give empty text, which decodes
// to an empty list. Any other empty folder is written as nothing between separators: ["a", "",
// "b"] gives "a;;b", which decodes back to the same three entries.
QString EncodeDirList(const QStringList& folders) {
    if (folders.size() == 1 && folders.first().isEmpty()) return "\"\"";
    QStringList parts;
    for (const QString& f : folders) {
        const bool quote = std::any_of(
            f.begin(), f.end(), [](QChar c) { return c.unicode() <= 32 || c == '"' || c == ';'; });
        // A folder is quoted when it holds a character up to code 32, a double quote or ';', with
        // inner quotes doubled: {"C:/a b", "D:/x"} becomes "C:/a b";D:/x, and a"b becomes "a""b".
        parts << (quote ? '"' + QString(f).replace("\"", "\"\"") + '"' : f);
    }
    return parts.join(';');
}

QStringList DecodeDirList(const QString& text) {
    QStringList out;
    // The stored form is read as a C string: a NUL ends it. Read on, it would be taken
    // for an empty folder over and over without the reader ever moving past it.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype n = nul >= 0 ? nul : text.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
        QString s;
        // In quoted form, a doubled quote yields one quote and a single quote closes the folder.
        // An unclosed quote runs to the end of the text.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            // Unquoted form stops at any blank, control character or ';'. So "a b;c" decodes to
            // three folders: a, b and c.
            const qsizetype start = p;
            while (p < n && text[p].unicode() > 32 && text[p] != ';') ++p;
            s = text.mid(start, p - start);
        }
        out << s;
        skipBlanks();
        if (p < n && text[p] == ';') {
            // A ';' that ends the text stands for a trailing empty folder. So "a;" decodes to
            // ["a", ""], which is what EncodeDirList writes for that list.
            if (p + 1 == n) out << QString();
            ++p;
            skipBlanks();
        }
    }
    return out;
}

// Only the file name of the broken path is kept. The folders are tried in list order and the first
// one holding that name wins; an empty name, from a path ending in '/', fails at once.
bool AutoFixLink(const QString& brokenPath, const QStringList& folders, QString& fixedPath) {
    const QString name = fileNameOf(brokenPath);
    if (name.isEmpty()) return false;
    for (const QString& folder : folders) {
        const QString candidate = withSeparator(folder) + name;
        if (fileExists(candidate)) {
            // The result joins the folder, given a separator, with QFileInfo's name part of the
            // candidate, so folder "/b" and name "x.jpg" yield "/b/x.jpg".
            fixedPath = withSeparator(folder) + QFileInfo(candidate).fileName();
            return true;
        }
    }
    return false;
}

// A space becomes '?', and '*', '?' and '[' are each wrapped as a one-character class: "a b*.txt"
// gives "a?b[*].txt". The '?' put in for a space also matches any other single character at that
// place.
QString ExactNamePattern(const QString& fileName) {
    QString out;
    for (QChar c : fileName) {
        if (c == ' ')
            out += '?';
        else if (c == '*' || c == '?' || c == '[')
            out += QString("[") + c + "]";
        else
            out += c;
    }
    return out;
}

QByteArray DirListFileText(const QStringList& folders) {
    QByteArray data;
    // Each folder is followed by CR LF, the last one included, so a non-empty list always ends
    // with a line break.
    for (const QString& f : folders) data += f.toUtf8() + "\r\n";
    return data;
}

QStringList DirListFromFileText(const QByteArray& data) {
    // Splitting on LF and dropping one trailing CR reads both line ends. Only the empty piece
    // after the final line break is removed, so other empty lines stay as empty folders, and empty
    // data gives an empty list.
    QStringList lines = QString::fromUtf8(data).split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TRecheckLogic::TRecheckLogic(TMainDataModule& dm, TIniConfig& config, const TVolumes* volumes)
    : dm_(dm), config_(config), volumes_(volumes) {
    // Edits made to Folders while this object lives reach the configuration only when the
    // destructor writes them back.
    Folders = DecodeDirList(config_.Recheck_BrokenLinksDirs);
}

TRecheckLogic::~TRecheckLogic() { config_.Recheck_BrokenLinksDirs = EncodeDirList(Folders); }

void TRecheckLogic::sortRows() {
    // The sort is stable and ignores case, so records of equal name keep the order in which the
    // store listed them.
    std::stable_sort(rows_.begin(), rows_.end(), [](const TRecheckRow& a, const TRecheckRow& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
}

int TRecheckLogic::RunMissingFilesCheck(const Progress& progress) {
    // Every run resets the mode, the rows and the flags, so a new check drops any unapplied
    // decisions of the previous one.
    mode_ = RecheckMode::MissingFiles;
    pending_ = false;
    stopped_ = false;
    rows_.clear();
    int count = 0;
    offlineRecords_ = offlineVolumes_ = 0;
    QSet<QString> offline;
    try {
        dm_.ReopenCatalogueTables();
        TCatalogueStore& store = dm_.Store();
        const qint64 total = store.Count();
        // A file on a drive that is not plugged in is not missing: it is away.
        QHash<qint64, QString> volumeOf;
        QSet<QString> mounted;
        // Without volumes, volumeOf stays empty and no record is treated as offline.
        if (volumes_) {
            volumeOf = cataloguevolumes::RecordVolumeKeys(dm_.MainADOConnection);
            // Refresh runs on a local copy; the volumes known after it give the keys of what is
            // mounted now.
            TVolumes now(*volumes_);
            now.Refresh();
            for (const VolumeIdentity& v : now.KnownVolumes()) mounted.insert(v.Key());
        }
        // Only the columns the rows need; the INFO text stays on disk.
        qint64 done = 0;
        store.ListRows({"N", "NAME", "HDD_FULLNAME", "PHANTOM", "ISON_HDD"}, {},
                       [&](const TStoreRow& c) {
                           // The progress callback is asked before each row is handled. Returning
                           // false marks the run stopped and ends the listing, keeping the rows
                           // found so far.
                           if (progress && !progress(done++, total)) {
                               stopped_ = true;
                               return false;
                           }
                           // Column indexes follow the list above: 0 N, 1 NAME, 2 HDD_FULLNAME, 3
                           // PHANTOM, 4 ISON_HDD. Records whose ISON_HDD is 0 are skipped.
                           if (c.Int(4) == 0) return true;
                           const QString path = c.Text(2);
                           // Order of the tests matters: an existing file ends the checks first,
                           // then phantoms are skipped unless ShowPhantom is set, and only then is
                           // the volume looked at. So a phantom on an unplugged volume, with
                           // ShowPhantom off, is not counted as offline.
                           if (fileExists(path)) return true;
                           if (c.Int(3) != 0 && !ShowPhantom) return true;
                           // A record with no volume key is always listed as missing. One whose
                           // key is not mounted is counted, and its key collected, so
                           // offlineVolumes_ counts distinct volumes.
                           if (const auto on = volumeOf.constFind(c.Int(0));
                               on != volumeOf.cend() && !mounted.contains(*on)) {
                               ++offlineRecords_;
                               offline.insert(*on);
                               return true;
                           }
                           TRecheckRow r;
                           r.name = c.Text(1);
                           r.path = path;
                           r.number = c.Text(0);
                           r.icon = kMissing;
                           rows_.append(r);
                           ++count;
                           return true;
                       });
        // Completion is reported only when the walk was not stopped.
        if (progress && !stopped_) progress(total, total);
    } catch (const EDbError& e) {
        qCWarning(lcMaintenance) << "missing-files check failed:" << e.text();
    }
    sortRows();
    // With 3 missing files and 5 offline records on 2 volumes, the status reads "There are 3
    // missing files. … 5 records on 2 volumes that are not connected were left as they are."
    status_ = count > 0 ? QString(
                              "There are %1 missing files. Double click on item to fix broken "
                              "link or use autofix function.")
                              .arg(count)
                        : QString("No missing files found. All seems to be Ok.");
    offlineVolumes_ = offline.size();
    if (offlineRecords_ > 0)
        status_ +=
            QString(offlineRecords_ == 1 ? " %1 record on " : " %1 records on ")
                .arg(offlineRecords_) +
            QString(offlineVolumes_ == 1 ? "%1 volume that is not connected"
                                         : "%1 volumes that are not connected")
                .arg(offlineVolumes_) +
            QString(offlineRecords_ == 1 ? " was left as it is." : " were left as they are.");
    return count;
}

int TRecheckLogic::RunUnknownCrcCheck(const Progress& progress) {
    mode_ = RecheckMode::UnknownCrc;
    pending_ = false;
    stopped_ = false;
    rows_.clear();
    int count = 0;
    try {
        dm_.ReopenCatalogueTables();
        TCatalogueStore& store = dm_.Store();
        const qint64 total = store.Count();
        qint64 done = 0;
        store.ListRows(
            {"N", "NAME", "HDD_FULLNAME", "FILESIZE", "ISON_HDD", "PHANTOM", "ADAPTIVE_CRC"}, {},
            [&](const TStoreRow& c) {
                if (progress && !progress(done++, total)) {
                    stopped_ = true;
                    return false;
                }
                // Columns here are 0 N, 1 NAME, 2 HDD_FULLNAME, 3 FILESIZE, 4 ISON_HDD, 5 PHANTOM,
                // 6 ADAPTIVE_CRC. Only non-phantom on-disk records whose stored CRC is exactly -1
                // are listed; a NULL CRC is skipped.
                if (c.Int(4) == 0 || c.Int(5) != 0 || c.IsNull(6) || c.Int(6) != -1) return true;
                TRecheckRow r;
                r.name = c.Text(1);
                r.path = c.Text(2);
                r.number = c.Text(0);
                bool ok = false;
                // FILESIZE is read as trimmed text: " 1024 " shows "1024" with kCrcNone.
                // Unparsable text or -1 shows "Unknown" with kCrcMissing.
                const qint64 size = c.Text(3).trimmed().toLongLong(&ok);
                r.sizeText = ok && size != -1 ? QString::number(size) : QString("Unknown");
                r.crcText = "Unknown";
                r.icon = ok && size != -1 ? kCrcNone : kCrcMissing;
                rows_.append(r);
                ++count;
                return true;
            });
        if (progress && !stopped_) progress(total, total);
    } catch (const EDbError& e) {
        qCWarning(lcMaintenance) << "unknown-CRC check failed:" << e.text();
    }
    sortRows();
    status_ = count > 0 ? QString(
                              "There are %1 records with unknown adaptive CRC. Double click on "
                              "item to calculate adaptive CRC.")
                              .arg(count)
                        : QString("All records have adaptive CRC calculated.");
    return count;
}

// An invalid row gets a request with only mode and caption. Otherwise the dialog opens in the
// broken path's folder with a filter naming exactly the lost file, e.g. "a b.jpg (a?b.jpg)".
FileDialogRequest TRecheckLogic::ManualFixRequest(int row) const {
    FileDialogRequest r;
    r.mode = FileDialogRequest::OpenFile;
    r.caption = "Select existing file...";
    if (!validRow(row)) return r;
    const QString name = fileNameOf(rows_[row].path);
    r.fileName = name;
    r.folder = QFileInfo(rows_[row].path).absolutePath();
    r.filter = name + " (" + ExactNamePattern(name) + ")";
    return r;
}

void TRecheckLogic::ManualLinkFix(int row, const QString& file) {
    // An empty file name, as from a cancelled dialog, or an invalid row changes nothing.
    if (!validRow(row) || file.isEmpty()) return;
    rows_[row].fixedLink = file;
    rows_[row].icon = kFixed;
    pending_ = true;
    // "Auto add folders" is always on: the chosen folder joins the list once.
    const QString folder = withSeparator(QFileInfo(file).absolutePath());
    // The chosen folder gets a trailing '/' and is compared ignoring case, so "/Photos/" is not
    // added when "/photos/" is listed. A listed "/photos" without the slash does not match it.
    const bool known = std::any_of(Folders.begin(), Folders.end(), [&](const QString& f) {
        return f.compare(folder, Qt::CaseInsensitive) == 0;
    });
    if (!known) Folders << folder;
}

bool TRecheckLogic::AutoFixRow(int row) {
    if (!validRow(row)) return false;
    QString fixed;
    // On failure only the status changes; the row keeps its icon and link.
    if (!AutoFixLink(rows_[row].path, Folders, fixed)) {
        status_ = "Autofix failed. Try to add more directories in link and try again.";
        return false;
    }
    rows_[row].fixedLink = fixed;
    rows_[row].icon = kFixed;
    pending_ = true;
    return true;
}

int TRecheckLogic::AutoFixAll() {
    int count = 0;
    for (TRecheckRow& r : rows_) {
        // Only rows still kMissing with no new link are tried; rows marked for deletion or
        // phantom, or already relinked, are left. The status gives the count even when it is 0.
        if (r.icon != kMissing || !r.fixedLink.isEmpty()) continue;
        QString fixed;
        if (!AutoFixLink(r.path, Folders, fixed)) continue;
        r.fixedLink = fixed;
        r.icon = kFixed;
        pending_ = true;
        ++count;
    }
    status_ = QString("%1 items fixed.").arg(count);
    return count;
}

// Every broken row not yet relinked gets the icon; the status says how many.
int TRecheckLogic::markBroken(int icon, const char* statusFormat) {
    int count = 0;
    for (TRecheckRow& r : rows_) {
        if (r.icon != kMissing || !r.fixedLink.isEmpty()) continue;
        r.icon = icon;
        ++count;
    }
    // When no row changed, the status and the pending flag keep their earlier values.
    if (count > 0) {
        status_ = QString(statusFormat).arg(count);
        pending_ = true;
    }
    return count;
}

int TRecheckLogic::BrokenToDelete() {
    return markBroken(kToDelete, "%1 items prepared for deletion.");
}

int TRecheckLogic::BrokenToPhantom() {
    return markBroken(kToPhantom, "%1 items prepared to be made PHANTOM.");
}

// Unlike BrokenToDelete, this marks the row whatever its icon, even one already relinked, whose
// fixedLink stays set.
void TRecheckLogic::DeleteRow(int row) {
    if (!validRow(row)) return;
    rows_[row].icon = kToDelete;
    pending_ = true;
}

void TRecheckLogic::MakePhantom(int row) {
    if (!validRow(row)) return;
    rows_[row].icon = kToPhantom;
    pending_ = true;
}

// pending_ is not recomputed here. In the unknown-CRC check the value 0 is kCrcNone, so an undone
// row reads as not yet computed.
void TRecheckLogic::UndoRow(int row) {
    if (!validRow(row)) return;
    rows_[row].icon = kMissing;
    rows_[row].fixedLink.clear();
}

void TRecheckLogic::CalculateCrc(QList<int> rows, const Progress& progress) {
    // The indexes are taken by value and sorted, so rows are handled in ascending order whatever
    // order the caller gave. A repeated index is computed twice.
    std::sort(rows.begin(), rows.end());
    stopped_ = false;
    int computed = 0;
    int missing = 0;
    qint64 done = 0;
    for (int row : rows) {
        // The total is the number of requested indexes, invalid ones included.
        if (progress && !progress(done++, rows.size())) {
            stopped_ = true;
            break;
        }
        if (!validRow(row)) continue;
        TRecheckRow& r = rows_[row];
        const TAdaptiveCrc fp = ComputeAdaptiveCrc(r.path);
        // A size of -1 from ComputeAdaptiveCrc marks the row kCrcMissing, and it is counted among
        // the missing in the status.
        if (fp.size == -1) {
            r.sizeText = "Unknown";
            r.icon = kCrcMissing;
            ++missing;
        } else {
            r.sizeText = QString::number(fp.size);
            r.icon = kCrcComputed;
            ++computed;
        }
        // The CRC is cast to a signed 32-bit value and kept as decimal text for applyCrcRow. A
        // computed CRC that casts to -1 shows "Unknown" yet keeps kCrcComputed.
        const qint32 crc = fp.size == -1 ? -1 : static_cast<qint32>(fp.crc);
        r.crcText = crc == -1 ? QString("Unknown") : AdaptiveCrcText(crc);
        r.crcDecimal = QString::number(crc);
    }
    if (progress && !stopped_) progress(rows.size(), rows.size());
    // Rows computed by an earlier run still wait for "Apply": the flag follows
    // every unapplied row, not just this run's.
    pending_ = std::any_of(rows_.begin(), rows_.end(),
                           [](const TRecheckRow& r) { return r.icon == kCrcComputed; });
    status_ = missing > 0 ? QString(
                                "%1 adaptive CRCs calculated, but %2 missing files found. Use "
                                "<Recheck missing files> option first.")
                                .arg(computed)
                                .arg(missing)
                          : QString("%1 adaptive CRCs calculated.").arg(computed);
}

// Returns true when the row's nested transaction should commit, which includes rows with nothing
// to write and records already gone; false rolls it back. Counters rise, and the icon becomes
// kApplied, only for rows actually written.
bool TRecheckLogic::applyMissingRow(TRecheckRow& r, int& fixed, int& deleted, int& phantom) {
    if (r.icon != kFixed && r.icon != kToDelete && r.icon != kToPhantom) return true;
    if (r.icon == kFixed && r.fixedLink.isEmpty()) return true;
    TCatalogueStore& store = dm_.Store();
    const qint64 n = r.number.toLongLong();
    if (r.icon == kToDelete) {
        try {
            // A record that is gone already needs nothing.
            if (!store.Delete(n)) return true;
        } catch (const EDbError& e) {
            qCWarning(lcMaintenance) << "recheck row not written:" << e.text();
            return false;
        }
        ++deleted;
        r.icon = kApplied;
        return true;
    }
    TRecordPatch patch;
    patch.number = n;
    // A relinked row stores its new HDD_FULLNAME; a row marked phantom gets PHANTOM set to 1.
    if (r.icon == kFixed)
        patch.Set("HDD_FULLNAME", r.fixedLink);
    else
        patch.Set("PHANTOM", 1);
    // Gone counts as done without touching the counters. Any other result rolls back this row and
    // leaves its decision in place.
    switch (store.Store(patch)) {
        case TStoreResult::Stored:
            ++(r.icon == kFixed ? fixed : phantom);
            r.icon = kApplied;
            return true;
        case TStoreResult::Gone:
            return true;
        default:
            return false;
    }
}

bool TRecheckLogic::applyCrcRow(TRecheckRow& r) {
    // Returns false both for rows with nothing to write and when the store does not answer Stored;
    // either way Apply rolls back the row, which keeps its icon.
    if (r.icon != kCrcComputed || r.sizeText.isEmpty()) return false;
    TRecordPatch patch;
    patch.number = r.number.toLongLong();
    // The decimal text is parsed back to the signed 32-bit value and widened to 64 bits, so a CRC
    // shown as -5 is stored as -5.
    patch.Set("FILESIZE", r.sizeText).Set("ADAPTIVE_CRC", qint64(r.crcDecimal.toInt()));
    if (dm_.Store().Store(patch) != TStoreResult::Stored) return false;
    r.icon = kCrcApplied;
    return true;
}

void TRecheckLogic::Apply(const Progress& progress) {
    // Does nothing before a check has run or when the tables cannot be reopened.
    if (mode_ == RecheckMode::None) return;
    if (!dm_.ReopenCatalogueTables()) return;
    // One transaction for the whole walk, a savepoint for each row: another client, or
    // the next start after a crash, sees all of the decisions written or none; a
    // failed row's writes go alone. A stop commits the rows written so far.
    std::optional<TCatalogueStore::Transaction> whole;
    try {
        whole.emplace(dm_.Store());
    } catch (const EDbError& e) {
        qCWarning(lcMaintenance) << "recheck decisions not applied:" << e.text();
        return;
    }
    // This copy lets a failed final commit restore every row's icon and link.
    const QVector<TRecheckRow> before = rows_;
    int fixed = 0, deleted = 0, phantom = 0, processed = 0;
    qint64 done = 0;
    stopped_ = false;
    bool lost = false;
    for (TRecheckRow& r : rows_) {
        if (progress && !progress(done++, rows_.size())) {
            stopped_ = true;
            break;
        }
        try {
            TCatalogueStore::Transaction one(dm_.Store());
            // The mode picks the row writer. Only the unknown-CRC path counts processed rows here;
            // the missing-files counters rise inside applyMissingRow.
            const bool written = mode_ == RecheckMode::MissingFiles
                                     ? applyMissingRow(r, fixed, deleted, phantom)
                                     : applyCrcRow(r);
            if (mode_ == RecheckMode::UnknownCrc && written) ++processed;
            if (written)
                one.Commit();
            else
                one.Rollback();
        } catch (const EDbError& e) {
            // The transaction itself failed (a lost connection): nothing after it may
            // write, or a reconnection would commit rows on their own.
            qCWarning(lcMaintenance) << "recheck apply ended:" << e.text();
            lost = true;
            break;
        }
    }
    try {
        // A lost connection takes the same rollback path as a failed commit.
        if (lost) throw EDbError("the apply's transaction was lost");
        whole->Commit();
    } catch (const EDbError& e) {
        // Nothing was written: every row keeps its decision.
        qCWarning(lcMaintenance) << "recheck decisions not applied:" << e.text();
        try {
            whole->Rollback();
        } catch (const EDbError& e2) {
            qCWarning(lcMaintenance) << "undoing the recheck's writes failed:" << e2.text();
        }
        rows_ = before;
        // The counters are reset, so after a rollback the status reports 0 processed.
        fixed = deleted = phantom = processed = 0;
        stopped_ = true;
    }
    status_ = mode_ == RecheckMode::MissingFiles
                  ? QString("Processed %1 items. Deleted %2 items, PHANTOM - %3")
                        .arg(fixed)
                        .arg(deleted)
                        .arg(phantom)
                  : QString("Processed %1 items.").arg(processed);
    if (stopped_) {
        // Stopped half way: the rows not written keep their decisions, and still ask for "Apply".
        const bool crc = mode_ == RecheckMode::UnknownCrc;
        pending_ = std::any_of(rows_.begin(), rows_.end(), [crc](const TRecheckRow& r) {
            return crc ? r.icon == kCrcComputed
                       : r.icon == kFixed || r.icon == kToDelete || r.icon == kToPhantom;
        });
        return;
    }
    // After a complete apply the same check runs again and replaces rows_ and status_. The Apply
    // message therefore remains only when the walk stopped.
    pending_ = false;
    if (mode_ == RecheckMode::MissingFiles)
        RunMissingFilesCheck(progress);
    else
        RunUnknownCrcCheck(progress);
}

}  // namespace pellmora
