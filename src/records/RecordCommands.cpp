/*
 * Carries out the record commands of the main list: adding, editing, deleting, renaming, setting
 * rating, genre or category, opening a record's file and showing codec details. Writing commands
 * first call the optional BeforeWrite hook. Commands over several records go through
 * forEachRecord, which nests one transaction per record inside one transaction for the whole
 * command. Most commands return a ListUpdate telling the caller how to redraw the list, and
 * failures are shown through the prompter rather than thrown.
 */
#include "records/RecordCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include "app/AppInfo.h"
#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/MediaLocations.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

TRecordCommands::TRecordCommands(TMainDataModule& dm, Prompter& prompter,
                                 TSourceDialogs& sourceDialogs, const TVolumes& volumes,
                                 TRecordCommandsHost& host, const QString& programDir)
    : dm_(dm),
      prompter_(prompter),
      sourceDialogs_(sourceDialogs),
      volumes_(volumes),
      host_(host),
      programDir_(programDir) {}

// Called before the commands that write to the catalogue.
void TRecordCommands::beforeWrite() {
    if (BeforeWrite) BeforeWrite();
}

// Applies change to each number and returns how many failed; change sets ok on success and returns
// false to end the walk. A non-numeric number counts as a failure without calling change. Each
// record's writes are committed into the command's transaction or rolled back alone, and any
// failure of the command's own transaction returns numbers.size(). Example: {4, x, 9} without
// stopAtFailure: 4 commits, x fails and rolls back, 9 commits, result 1. With stopAtFailure the
// walk ends at x and also returns 1, leaving 9 untried and uncounted.
int TRecordCommands::forEachRecord(const QStringList& numbers,
                                   const std::function<bool(qint64 n, bool& ok)>& change,
                                   bool stopAtFailure) {
    beforeWrite();
    dm_.ReopenCatalogueTables();
    TCatalogueStore& store = dm_.Store();
    int failures = 0;
    std::optional<TCatalogueStore::Transaction> command;
    try {
        command.emplace(store);
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot start the command's transaction:" << e.text();
        // No record was tried yet; every one counts as failed.
        return numbers.size();
    }
    for (const QString& n : numbers) {
        bool ok = false;
        bool goOn = true;
        std::optional<TCatalogueStore::Transaction> one;
        try {
            one.emplace(store);
            bool numeric = false;
            const qint64 number = n.toLongLong(&numeric);
            if (numeric) goOn = change(number, ok);
            if (ok) {
                one->Commit();
                continue;
            }
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "record" << n << "skipped:" << e.text();
        }
        // The record is skipped: whatever it wrote goes.
        ++failures;
        try {
            // When the record's transaction never began, this throw takes the same way out as a
            // failed rollback.
            if (!one) throw EDbError("the record's transaction did not begin");
            one->Rollback();
        } catch (const EDbError& e) {
            // The command's transaction is gone (a lost connection): nothing after it
            // may write, or the records left would be committed one by one.
            qCWarning(lcRecords) << "cannot roll back a skipped record:" << e.text();
            return numbers.size();
        }
        if (!goOn || stopAtFailure) break;
    }
    try {
        // If the command's commit fails, every record is reported as failed, including those whose
        // own commit succeeded.
        command->Commit();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot commit the command:" << e.text();
        return numbers.size();
    }
    return failures;
}

// ---------------------------------------------------------------- adding

ListUpdate TRecordCommands::ImportFile() {
    const QString path = prompter_.selectFile("Assign...", "Specify file name", LastImportFolder);
    // An empty path ends the command without writing.
    if (path.isEmpty()) return ListUpdate::None;
    if (QFileInfo(path).isDir()) {
        prompter_.message("Use \"Import folder content\" command instead.", kAppTitle,
                          MsgIcon::Warning);
        return ListUpdate::None;
    }
    // Remembered before the write, so the next dialog opens here even when adding fails.
    LastImportFolder = QFileInfo(path).absolutePath();
    beforeWrite();
    // A mark left behind only widens the last-import view; the data module logs it.
    (void)dm_.ClearLastImported();
    if (!dm_.AddRecord(path, false))
        prompter_.message("Operation failed.", QString(), MsgIcon::Error);
    // The last-import view is shown even when AddRecord failed.
    return ListUpdate::ShowLastImported;
}

ListUpdate TRecordCommands::AddBlank() {
    beforeWrite();
    // A mark left behind only widens the last-import view; the data module logs it.
    (void)dm_.ClearLastImported();
    if (!dm_.AddRecord(QString(), false))
        prompter_.message("Operation failed.", QString(), MsgIcon::Error);
    return ListUpdate::ShowLastImported;
}

ListUpdate TRecordCommands::Add() {
    // Any choice not listed falls to default and changes nothing; only the blank and file cases
    // write.
    switch (host_.chooseAddAction()) {
        case aaBlank:
            return AddBlank();
        case aaFile:
            return ImportFile();
        case aaFolder:
            host_.openFolderScan(QString());
            return ListUpdate::None;
        case aaCompactDisk:
            prompter_.message("not implemented yet, see future versions", QString(),
                              MsgIcon::Information);
            return ListUpdate::None;
        case aaAliases:
            host_.checkAliases();
            return ListUpdate::None;
        default:
            return ListUpdate::None;
    }
}

// ---------------------------------------------------------------- editing

ListUpdate TRecordCommands::Edit(const QStringList& numbers) {
    if (numbers.isEmpty()) return ListUpdate::None;
    beforeWrite();
    bool ok;
    // One record goes to EditRecord; several go to EditRecords as one text with each number
    // followed by "\r\n", e.g. {3, 7} gives "3\r\n7\r\n".
    if (numbers.size() == 1) {
        ok = dm_.EditRecord(numbers.first());
    } else {
        QString list;
        for (const QString& n : numbers) list += n + "\r\n";
        ok = dm_.EditRecords(list);
    }
    if (!ok) prompter_.message("Operation failed.", QString(), MsgIcon::Error);
    return ListUpdate::Refresh;
}

ListUpdate TRecordCommands::DeleteRecords(const QStringList& numbers) {
    // An empty selection asks nothing but still refreshes.
    if (numbers.isEmpty()) return ListUpdate::Refresh;
    if (prompter_.message("Are you sure you want remove this item(s)?", "Question",
                          MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return ListUpdate::Refresh;
    // The first record that cannot be deleted (or is gone) ends the walk.
    const int failures = forEachRecord(
        numbers,
        [this](qint64 n, bool& ok) {
            // ok comes from Delete alone; returning true leaves the stopping to stopAtFailure.
            ok = dm_.Store().Delete(n);
            return true;
        },
        /*stopAtFailure=*/true);
    if (failures > 0)
        prompter_.message("Delete operation failed.\rNot all items were deleted.", QString(),
                          MsgIcon::Error);
    return ListUpdate::Refresh;
}

// Returns false only when the new caption is empty, the number is not numeric or the store refuses
// the patch; caption changes only on success.
bool TRecordCommands::Rename(const QString& number, QString& caption) {
    QString text = caption;
    // Cancelling keeps the caption and writes nothing.
    if (!prompter_.inputQuery("Rename...", "Edit item caption:", text)) return true;
    beforeWrite();
    dm_.ReopenCatalogueTables();
    bool numeric = false;
    TRecordPatch patch;
    patch.number = number.toLongLong(&numeric);
    patch.Set("NAME", text);
    if (text.isEmpty() || !numeric || dm_.Store().Store(patch) != TStoreResult::Stored)
        return false;
    caption = text;
    return true;
}

// ---------------------------------------------------------------- rating, genre, category

namespace {

// Returns -1 for a missing record, a null value or a failed read, so callers cannot tell these
// apart.
int intFieldOf(TMainDataModule& dm, const QString& number, const char* column) {
    try {
        const std::optional<TRecord> r = dm.Store().Read(number.toLongLong(), {column});
        const QVariant v = r ? r->Value(column) : QVariant();
        return v.isNull() ? -1 : v.toInt();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "reading" << column << "of record" << number
                             << "failed:" << e.text();
        return -1;
    }
}

}  // namespace

int TRecordCommands::RatingOf(const QString& number) { return intFieldOf(dm_, number, "RATING"); }

int TRecordCommands::GenreOf(const QString& number) { return intFieldOf(dm_, number, "GENRE_ID"); }

QList<TGenreEntry> TRecordCommands::GenreEntries() {
    QList<TGenreEntry> out;
    try {
        // A failed read leaves the list empty, and the sort and move below then do nothing.
        out = dm_.Store().Genres();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot read the genres:" << e.text();
    }
    // stable_sort keeps names that differ only in case in their stored order. Example, with the
    // move below: (rock, 2), (Ambient, 1), (none, 0) ends as (none, 0), (Ambient, 1), (rock, 2).
    std::stable_sort(out.begin(), out.end(), [](const TGenreEntry& a, const TGenreEntry& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    // The no-genre entry leads.
    const auto none =
        std::find_if(out.begin(), out.end(), [](const TGenreEntry& e) { return e.second == 0; });
    // Only the first entry with id 0 is moved.
    if (none != out.end()) {
        const TGenreEntry e = *none;
        out.erase(none);
        out.prepend(e);
    }
    return out;
}

bool TRecordCommands::setField(const QStringList& numbers, const QString& column,
                               const QVariant& value) {
    // No stopAtFailure: every record is tried, and true means none failed.
    const int failures = forEachRecord(numbers, [&](qint64 n, bool& ok) {
        TRecordPatch patch;
        patch.number = n;
        patch.Set(column, value);
        ok = dm_.Store().Store(patch) == TStoreResult::Stored;
        return true;
    });
    return failures == 0;
}

ListUpdate TRecordCommands::SetRating(const QStringList& numbers, int rating) {
    // Out-of-range ratings are clamped, e.g. 7 becomes 5 and -2 becomes 0; the list refreshes
    // whatever setField returns.
    setField(numbers, "RATING", qBound(0, rating, 5));
    return ListUpdate::Refresh;
}

ListUpdate TRecordCommands::SetGenre(const QStringList& numbers, int genreId) {
    setField(numbers, "GENRE_ID", genreId);
    return ListUpdate::Refresh;
}

ListUpdate TRecordCommands::SetCategory(const QStringList& numbers, const QString& category) {
    setField(numbers, "CATEGORY", category);
    return ListUpdate::Refresh;
}

bool TRecordCommands::AskNewCategory(QString& category) {
    // Cleared first so the box opens empty; the result is inputQuery's, and category may be empty
    // even when it is true.
    category.clear();
    return prompter_.inputQuery("Define category...", "Category name:", category);
}

// ---------------------------------------------------------------- opening

void TRecordCommands::Open(const QString& number) {
    if (number.isEmpty()) return;
    dm_.ReopenCatalogueTables();
    QString path;
    try {
        bool numeric = false;
        const qint64 n = number.toLongLong(&numeric);
        // A non-numeric number skips the read and leaves found empty, so the command returns
        // without a message.
        const std::optional<TRecord> found =
            numeric ? dm_.Store().Read(n, {"ISON_HDD", "HDD_FULLNAME", "ISON_LOCALNET",
                                           "LOCALNET_URL", "ISON_CD", "CD_FILENAME"})
                    : std::nullopt;
        if (!found) return;
        const TRecord& t = *found;
        const char* flags[] = {"ISON_HDD", "ISON_LOCALNET"};
        const char* addresses[] = {"HDD_FULLNAME", "LOCALNET_URL"};
        // The disk location is tried before the local network. The first set flag decides, and a
        // missing file there ends the command with a warning without trying the other.
        for (int i = 0; i < 2; ++i) {
            if (!t.Flag(flags[i])) continue;
            path = t.Text(addresses[i]);
            if (!fileExists(path)) {
                prompter_.message("File not found:\n\r" + path, "Caution...", MsgIcon::Warning);
                return;
            }
            break;
        }
        // The disc is asked for only when neither of the other places gave a path.
        if (path.isEmpty() && t.Flag("ISON_CD")) {
            const QString expected = t.Text("CD_FILENAME");
            if (!WaitForDisc(sourceDialogs_, volumes_, expected,
                             "Plaese insert CD with \r\n" + expected, path))
                return;
        }
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot open record" << number << ":" << e.text();
        return;
    }
    // Absolute, so that a name such as "-x.avi" never reaches a program as an option.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // An empty path opens nothing and shows nothing.
    if (!path.isEmpty() && !host_.openWithDefaultProgram(absolute))
        OpenFailed(absolute,
                   "No program for opening files was found on this system (xdg-open, of the "
                   "xdg-utils package).");
}

void TRecordCommands::OpenFailed(const QString& path, const QString& reason) {
    // The log line leaves the path out; the message shows it.
    qCWarning(lcRecords) << "the desktop could not open a record's file";
    prompter_.message("Cannot open the file:\r\n" + path + "\r\n\r\n" + reason, "Caution...",
                      MsgIcon::Warning);
}

// A path under the folder given at construction.
QString TRecordCommands::CodecToolPath() const { return QDir(programDir_).filePath("GSpot/GSpot"); }

void TRecordCommands::CodecInformation(const QString& number) {
    if (number.isEmpty()) return;
    dm_.ReopenCatalogueTables();
    QString path;
    try {
        // Locate must succeed first, since ResolveRecordFile is given MainTable rather than the
        // number.
        if (!dm_.MainTable.Locate("N", number)) return;
        if (!ResolveRecordFile(
                dm_.MainTable,
                kLocationMaskBit[LocHdd] | kLocationMaskBit[LocCd] | kLocationMaskBit[LocLocalNet],
                path, sourceDialogs_, volumes_))
            return;
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot resolve record" << number << ":" << e.text();
        return;
    }
    const QFileInfo tool(CodecToolPath());
    // An absolute path cannot be read as one of the tool's options.
    if (tool.isFile() && tool.isExecutable() &&
        QProcess::startDetached(tool.absoluteFilePath(), {QFileInfo(path).absoluteFilePath()}))
        return;
    // Without the external tool Pellmora shows its own report of the file.
    const QString report = MediaReportText(path);
    // Reached also when the tool exists but cannot be started.
    prompter_.showText(
        "Codec information - " + QFileInfo(path).fileName(),
        "Technical information of " + QDir::toNativeSeparators(path) +
            ", as read by the MediaInfo library:",
        report.isEmpty() ? "The MediaInfo library found nothing to report." : report);
}

// No trailing line break, unlike the list Edit builds: {A, B} gives "A\r\nB".
QString TRecordCommands::TitlesText(const QStringList& captions) { return captions.join("\r\n"); }

void TRecordCommands::CopyTitles(const QStringList& captions) {
    // An empty selection leaves the clipboard as it was.
    if (captions.isEmpty()) return;
    prompter_.setClipboardText(TitlesText(captions));
}

}  // namespace pellmora
