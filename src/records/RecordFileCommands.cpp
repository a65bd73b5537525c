// Record commands that act on the files themselves, and dropped files.
#include "records/RecordFileCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPair>
#include <filesystem>
#include <utility>

#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "ingest/FileImport.h"
#include "ingest/MediaLocations.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"
#include "records/RecordCommands.h"

namespace pellmora {

namespace {

// Clears the read-only mark the way a user would, then deletes; true when the file is gone.
bool removeFile(const QString& path) {
    QFile f(path);
    if (f.exists()) {
        // Adding the owner's write permission lets a read-only file be removed.
        f.setPermissions(f.permissions() | QFile::WriteOwner);
        if (!f.remove()) qCWarning(lcRecords) << "cannot delete a file:" << f.errorString();
    }
    // Success is judged by whether the path still exists, so a file that was already missing
    // counts as deleted.
    return !QFileInfo::exists(path);
}

}  // namespace

QString TRecordCommands::hddPathOf(const QString& n, const char* what) {
    try {
        dm_.ReopenCatalogueTables();
        bool numeric = false;
        const qint64 number = n.toLongLong(&numeric);
        // A number that is not numeric gives an empty path, which every caller treats as a record
        // to skip.
        if (!numeric) return QString();
        const std::optional<TRecord> r = dm_.Store().Read(number, {"ISON_HDD", "HDD_FULLNAME"});
        // A record that is missing or not marked as on a hard disk gives an empty path as well.
        if (!r || !r->Flag("ISON_HDD")) return QString();
        return r->Text("HDD_FULLNAME");
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "a record to" << what << "cannot be read:" << e.text();
        return QString();
    }
}

ListUpdate TRecordCommands::RenameFilesOnDisk(const QStringList& numbers) {
    for (const QString& n : numbers) {
        const QString oldPath = hddPathOf(n, "rename");
        if (oldPath.isEmpty()) continue;
        QString newPath = oldPath;
        // No transaction is open while the dialog waits.
        if (!host_.renameFileDialog(newPath) || newPath == oldPath) continue;
        // An existing file is never overwritten by a rename.
        if (QFileInfo::exists(newPath)) {
            prompter_.message(
                "The file cannot be renamed: a file named\r\n" + newPath + "\r\nalready exists.",
                "Error...", MsgIcon::Error);
            continue;
        }
        QFile file(oldPath);
        if (!file.rename(newPath)) {
            prompter_.message(
                "The file cannot be renamed:\r\n" + oldPath + "\r\n" + file.errorString(),
                "Error...", MsgIcon::Error);
            continue;
        }
        // The file is renamed before anything is written to the catalogue, so a refused record can
        // undo the rename below.
        beforeWrite();
        try {
            dm_.ReopenCatalogueTables();
            const std::optional<TRecord> t = dm_.Store().Read(n.toLongLong(), {"NAME", "ALTNAMES"});
            if (!t) throw EDbError("the record is gone");
            TRecordPatch patch;
            patch.number = t->Number();
            const QString oldTitle = DeriveRecordName(QFileInfo(oldPath).fileName());
            // The title follows the new file name only while it still equals the name derived from
            // the old file name; a title the user typed stays.
            if (t->Text("NAME") == oldTitle)
                patch.Set("NAME", DeriveRecordName(QFileInfo(newPath).fileName()));
            patch.Set("HDD_FULLNAME", newPath);
            // The new file name is put on its own line in front of the earlier alternative names.
            patch.Set("ALTNAMES", QFileInfo(newPath).fileName() + "\r\n" + t->Text("ALTNAMES"));
            if (dm_.Store().Store(patch) != TStoreResult::Stored)
                throw EDbError("the catalogue refused the record");
        } catch (const EDbError& e) {
            // The record still names the old path: the file goes back there.
            qCWarning(lcRecords) << "the renamed file's record cannot be written:" << e.text();
            if (!QFile::rename(newPath, oldPath))
                qCWarning(lcRecords) << "the renamed file cannot be put back";
        }
    }
    return ListUpdate::Refresh;
}

namespace {

// What waits for the moves being queued, by full source and destination path.
QHash<QPair<QString, QString>, TMoveFollowUp>& moveFollowUps() {
    // Entries are keyed by the full paths, so the job can find its entry again through
    // TakeMoveFollowUp with the same pair.
    static QHash<QPair<QString, QString>, TMoveFollowUp> waiting;
    return waiting;
}

// Where the moves done at once go, and those that wait for a log.
struct MoveLogPlace {
    // The owner that set the log, so that only it can clear it again.
    const void* owner = nullptr;
    TMoveLog log;
    QList<TMoveDone> waiting;
};

MoveLogPlace& moveLog() {
    static MoveLogPlace place;
    return place;
}

void logMove(const QString& source, const QString& destination, const QString& failure) {
    const TMoveDone move{QDateTime::currentDateTime(), source, destination, failure};
    MoveLogPlace& place = moveLog();
    if (place.log) {
        place.log(move);
        return;
    }
    // A session's worth; the oldest go first.
    if (place.waiting.size() >= 1000) place.waiting.removeFirst();
    place.waiting.append(move);
}

// The destination folder of a copy or move, with its separator; empty when none was chosen.
QString askDestinationFolder(Prompter& prompter) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Folder;
    r.caption = "Select destination folder...";
    const QStringList chosen = prompter.askFiles(r);
    // A cancel or a choice that is not a folder gives an empty result, and the commands then do
    // nothing.
    if (chosen.isEmpty() || !QFileInfo(chosen.first()).isDir()) return QString();
    QString folder = chosen.first();
    // The trailing separator lets callers append a bare file name to the folder.
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

}  // namespace

ListUpdate TRecordCommands::CopyFilesTo(const QStringList& numbers) {
    const QString folder = askDestinationFolder(prompter_);
    if (folder.isEmpty()) return ListUpdate::None;
    // Without the file-operations list nothing is queued and the list is not shown.
    if (!ShowFileOperations || !QueueFileJob) {
        qCWarning(lcRecords) << "copying files needs the file-operations list";
        return ListUpdate::None;
    }
    ShowFileOperations();
    // Only files found at the hard-disk, CD or local-network locations are copied; records whose
    // file cannot be resolved there are skipped.
    const int mask =
        kLocationMaskBit[LocHdd] | kLocationMaskBit[LocCd] | kLocationMaskBit[LocLocalNet];
    for (const QString& n : numbers) {
        QString path;
        try {
            dm_.ReopenCatalogueTables();
            if (!dm_.MainTable.Locate("N", n)) continue;
            if (!ResolveRecordFile(dm_.MainTable, mask, path, sourceDialogs_, volumes_)) continue;
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "a record to copy cannot be read:" << e.text();
            continue;
        }
        QueueFileJob(false, path, folder + QFileInfo(path).fileName());
    }
    // Copying does not change any record, so the list stays as it is.
    return ListUpdate::None;
}

ListUpdate TRecordCommands::MoveFilesTo(const QStringList& numbers) {
    const QString folder = askDestinationFolder(prompter_);
    if (folder.isEmpty()) return ListUpdate::None;
    if (!ShowFileOperations || !QueueFileJob) {
        qCWarning(lcRecords) << "moving files needs the file-operations list";
        return ListUpdate::None;
    }
    const auto volumeOf = [this](const QString& path) {
        const MountEntry* m = volumes_.VolumeOf(path);
        // Paths on no known volume give an empty mount point, so two of them count as the same
        // volume and are moved by a rename.
        return m ? m->mountPoint : QString();
    };
    // Points record n of catalogue at its file's new place; false when it cannot.
    const auto follow = [this](const QString& catalogue, const QString& n, const QString& oldPath,
                               const QString& newPath) {
        // Record n of another catalogue opened meanwhile is another film.
        if (dm_.Store().CatalogueFile() != catalogue) return false;
        // Writing is prepared before the record is read.
        beforeWrite();
        try {
            dm_.ReopenCatalogueTables();
            // A record deleted meanwhile does not hold its file back; one that
            // names another file by now is not this file's any more.
            const std::optional<TRecord> t = dm_.Store().Read(n.toLongLong(), {"HDD_FULLNAME"});
            if (!t) return true;
            if (t->Text("HDD_FULLNAME") != oldPath) return false;
            TRecordPatch patch;
            patch.number = t->Number();
            patch.Set("HDD_FULLNAME", newPath);
            const TStoreResult r = dm_.Store().Store(patch);
            // A record deleted between the read and the store also counts as followed.
            return r == TStoreResult::Stored || r == TStoreResult::Gone;
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "the moved file's record cannot be written:" << e.text();
            return false;
        }
    };
    // Captured now, so a follow-up that runs after another catalogue was opened recognises this
    // and leaves that catalogue alone.
    const QString catalogue = dm_.Store().CatalogueFile();
    for (const QString& n : numbers) {
        const QString oldPath = hddPathOf(n, "move");
        if (oldPath.isEmpty()) continue;
        const QString newPath = folder + QFileInfo(oldPath).fileName();
        // A file already in the chosen folder is left where it is.
        if (newPath == oldPath) continue;
        if (volumeOf(oldPath) != volumeOf(newPath)) {
            // The record keeps naming the source until the job has the file whole
            // at its new place; a job that fails or is cancelled leaves it there.
            const QPair<QString, QString> key{fullPath(oldPath), fullPath(newPath)};
            // The follow-up has to be in place while QueueFileJob runs; one still here after it
            // returns was not taken and is removed at once.
            moveFollowUps().insert(key, [this, follow, catalogue, n, oldPath, newPath] {
                const bool follows = follow(catalogue, n, oldPath, newPath);
                // RecordMoved runs only when the record really points at the new place.
                if (follows && RecordMoved) RecordMoved();
                return follows;
            });
            QueueFileJob(true, oldPath, newPath);
            moveFollowUps().remove(key);  // not taken: no job moves the file
            continue;
        }
        QFile file(oldPath);
        // The existence check comes first because a rename must not replace another file.
        if (QFileInfo::exists(newPath) || !file.rename(newPath)) {
            // Never over another file; a move that fails leaves the record as it was.
            qCWarning(lcRecords) << "a file cannot be moved within its volume";
            logMove(oldPath, newPath,
                    QFileInfo::exists(newPath) ? "a file of that name is already there"
                                               : file.errorString());
            continue;
        }
        // The file has moved. When the record cannot follow, the file is moved back, so the record
        // and the file still agree; only when that also fails does the file stay at its new place.
        if (follow(catalogue, n, oldPath, newPath)) {
            logMove(oldPath, newPath, QString());
        } else if (QFile::rename(newPath, oldPath)) {
            logMove(oldPath, newPath, "its record could not be written");
        } else {
            qCWarning(lcRecords) << "the moved file cannot be put back";
            logMove(oldPath, newPath, "its record could not be written; the file stays moved");
        }
    }
    return ListUpdate::Refresh;
}

TMoveFollowUp TakeMoveFollowUp(const QString& source, const QString& destination) {
    // take removes the entry, so each follow-up runs at most once; an unknown pair gives an empty
    // function.
    return moveFollowUps().take({fullPath(source), fullPath(destination)});
}

void SetMoveLog(const void* owner, TMoveLog log) {
    MoveLogPlace& place = moveLog();
    place.owner = owner;
    place.log = std::move(log);
    // Setting an empty log keeps the waiting moves for a later log.
    if (!place.log) return;
    // The waiting list is emptied before the replay, and the moves are passed on oldest first.
    const QList<TMoveDone> waiting = std::exchange(place.waiting, {});
    for (const TMoveDone& move : waiting) place.log(move);
}

void ClearMoveLog(const void* owner) {
    MoveLogPlace& place = moveLog();
    // A log set later by another owner is not cleared by an earlier one.
    if (place.owner != owner) return;
    place.owner = nullptr;
    // With no log set, later moves wait in the list again.
    place.log = nullptr;
}

ListUpdate TRecordCommands::DeleteFilesAndRecords(const QStringList& numbers) {
    // An empty selection does not ask anything.
    if (numbers.isEmpty()) return ListUpdate::Refresh;
    if (prompter_.message("Are you sure you want comletely remove files and records?",
                          "Question...", MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return ListUpdate::Refresh;
    QStringList kept;
    forEachRecord(numbers, [&](qint64 n, bool& ok) {
        const std::optional<TRecord> t = dm_.Store().Read(n, {"ISON_HDD", "HDD_FULLNAME"});
        // A record that is not found leaves ok unset, so forEachRecord counts it as a failure; the
        // walk goes on.
        if (!t) return true;
        ok = true;
        // A record whose file is not on a hard disk counts as handled, and neither its file nor
        // the record is touched.
        if (!t->Flag("ISON_HDD")) return true;
        const QString path = t->Text("HDD_FULLNAME");
        // A record goes only with its file.
        if (removeFile(path))
            dm_.Store().Delete(n);
        else
            kept << path;
        return true;
    });
    if (!kept.isEmpty())
        prompter_.message(
            "These files could not be deleted; their records are kept:\r\n" + kept.join("\r\n"),
            "Error...", MsgIcon::Error);
    return ListUpdate::Refresh;
}

ListUpdate TRecordCommands::DeleteFilesKeepPhantom(const QStringList& numbers) {
    if (numbers.isEmpty()) return ListUpdate::Refresh;
    if (prompter_.message("Are you sure you want comletely remove files and make records PHANTOM?",
                          "Question...", MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return ListUpdate::Refresh;
    bool failed = false;
    // Files already deleted earlier in the walk stay deleted even when a later record fails.
    forEachRecord(numbers, [&](qint64 n, bool& ok) {
        const std::optional<TRecord> t = dm_.Store().Read(n, {"ISON_HDD", "HDD_FULLNAME"});
        if (!t) return true;
        ok = true;
        if (!t->Flag("ISON_HDD")) return true;
        // A file that cannot be deleted leaves its record unchanged, and the walk goes on.
        if (!removeFile(t->Text("HDD_FULLNAME"))) {
            failed = true;
            return true;
        }
        TRecordPatch patch;
        patch.number = n;
        patch.Set("PHANTOM", 1);
        // The throw makes forEachRecord roll back this record's change and count it as a failure.
        if (dm_.Store().Store(patch) != TStoreResult::Stored)
            throw EDbError("the catalogue refused the record");
        return true;
    });
    if (failed)
        prompter_.message("Some records can't be PHANTOM, that records skipped.", "Error...",
                          MsgIcon::Error);
    return ListUpdate::Refresh;
}

// ---------------------------------------------------------------- drops

ListUpdate TRecordCommands::DropUrls(const QList<QUrl>& urls) {
    namespace fs = std::filesystem;
    // Runs once before any record is added, so the open group of an import in progress is
    // committed first.
    beforeWrite();
    // A mark left behind only widens the last-import view; the data module logs it.
    (void)dm_.ClearLastImported();
    bool folderDropped = false;
    QStringList skipped;
    for (const QUrl& url : urls) {
        // Only local files can be imported, so other URLs are named in the message at the end.
        if (!url.isLocalFile()) {
            skipped << url.toDisplayString();
            continue;
        }
        const QString path = QDir::cleanPath(url.toLocalFile());
        std::error_code ec;
        // The error_code form does not throw; a path that is missing or cannot be read has neither
        // status below and is skipped.
        const fs::file_status st = fs::status(path.toStdString(), ec);
        if (fs::is_directory(st)) {
            // A folder is not imported here; it is handed to the folder-scan window, and it is
            // skipped when that cannot be opened.
            if (!QDir(path).isReadable() || !host_.openFolderScan(path)) {
                skipped << path;
                continue;
            }
            folderDropped = true;
        } else if (fs::is_regular_file(st)) {
            if (!dm_.AddRecord(path, true)) {
                prompter_.message("Operation failed.\r Importing process stopped.", QString(),
                                  MsgIcon::Error);
                // The first failed import stops the rest of the dropped items, and those are not
                // listed as skipped.
                break;
            }
        } else {
            skipped << path;
        }
    }
    if (!skipped.isEmpty())
        prompter_.message(
            "These dropped items are not files or folders that can be read; they were "
            "skipped:\r\n" +
                skipped.join("\r\n"),
            "Information...", MsgIcon::Warning);
    // After a dropped folder the list is refreshed, because that import runs in the scan window;
    // otherwise the list shows the files just imported.
    return folderDropped ? ListUpdate::Refresh : ListUpdate::ShowLastImported;
}

}  // namespace pellmora
