/*
 * Wraps the catalogue's single connection, the data sets that many windows share, and the record
 * operations they call: add, edit, delete, clearing import marks, and listings of known files,
 * alternative names and fingerprints. Most operations first reopen the shared tables with
 * ReopenCatalogueTables, then position MainTable with Locate and pass it to the record editor.
 * postOrCancel turns the editor's answer into a post or a cancel. The BeforePost hook set in the
 * constructor stamps LU_DATE on every MainTable post and, on a server, tags new rows with this
 * client's LastImportMark. Record operations log EDbError and return false, while the listing and
 * version methods let it propagate.
 */
#include "catalogue/DataUnit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtEndian>
#include <optional>

#include "app/Prompter.h"
#include "catalogue/CatalogueStorage.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/Store.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

// Each of the four SELECTs takes the address of every row whose matching ISON flag is set, so one
// record can give up to four entries. UNION ALL keeps duplicate addresses.
const char* const TMainDataModule::kFileListSql =
    "SELECT MAIN_TABLE.HDD_FULLNAME\n"
    "FROM MAIN_TABLE\n"
    "WHERE (((MAIN_TABLE.ISON_HDD)=True))\n"
    "\n"
    "UNION ALL\n"
    "\n"
    "SELECT MAIN_TABLE.CD_FILENAME\n"
    "FROM MAIN_TABLE\n"
    "WHERE (((MAIN_TABLE.ISON_CD)=True))\n"
    "\n"
    "UNION ALL\n"
    "\n"
    "SELECT MAIN_TABLE.LOCALNET_URL\n"
    "FROM MAIN_TABLE\n"
    "WHERE (((MAIN_TABLE.ISON_LOCALNET)=True))\n"
    "\n"
    "UNION ALL \n"
    "\n"
    "SELECT MAIN_TABLE.FTP_URL\n"
    "FROM MAIN_TABLE\n"
    "WHERE (((MAIN_TABLE.ISON_FTP)=True));";

namespace {

// This is the LU_DATE text written by both the BeforePost hook and ClearLastImported's bulk
// updates, and it is the first format TDbField::AsDateTime tries when reading it back.
QString nowText() { return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"); }

}  // namespace

// Every data set is bound to MainADOConnection, which the header declares before them, so it is
// constructed first. GenreTable is an ordered query rather than a table. CD_TypeTable is opened
// read-only, so Append, Edit and Delete on it throw.
TMainDataModule::TMainDataModule(Prompter& prompter, TRecordEditor& recordEditor)
    : MainTable(MainADOConnection, "MAIN_TABLE"),
      MainQuery(MainADOConnection),
      GenreTable(MainADOConnection,
                 "SELECT GENRE_TABLE.N_GENRE, GENRE_TABLE.GENRE_STR\n"
                 "FROM GENRE_TABLE\n"
                 "ORDER BY GENRE_TABLE.N_GENRE;"),
      CD_TypeTable(MainADOConnection, "CD_TYPE_TABLE", /*readOnly=*/true),
      TagsTable(MainADOConnection, "TAGS_TABLE"),
      AliasTable(MainADOConnection, "ALIAS_TABLE"),
      FileListQuery(MainADOConnection, kFileListSql),
      CatQuery(MainADOConnection, "SELECT CATEGORY FROM MAIN_TABLE GROUP BY CATEGORY"),
      StatsQuery(MainADOConnection),
      prompter_(prompter),
      recordEditor_(recordEditor),
      store_(std::make_unique<TCatalogueStore>(*this)) {
    // Every post of a MainTable row records when the row last changed.
    MainTable.BeforePost = [this](TDbTable& t) {
        // The hook runs inside TDbTable::Post before the changed columns are collected, so these
        // values are written with the row itself.
        t.FieldByName("LU_DATE").SetValue(nowText());
        // On a server a new record is this client's: another client's import leaves it.
        if (t.State() == DataSetState::Insert)
            if (const qint32 mark = LastImportMark(); mark != 0)
                t.FieldByName("LAST_IMPORTED").SetValue(mark);
    };
}

// Returns 0 on a file catalogue. On a server, the client name is hashed with SHA-1 and the first
// four bytes are read big-endian with the sign bit cleared, so the same name always gives the same
// non-negative mark. When ClientName is empty, the host name and the USER variable stand in for
// it.
qint32 TMainDataModule::LastImportMark() const {
    if (!MainADOConnection.IsServer()) return 0;
    QString name = ClientName;
    if (name.isEmpty()) name = QSysInfo::machineHostName() + "/" + qEnvironmentVariable("USER");
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    // Worked through the line below: a masked value of 0 returns 2, 1 returns 3, and 5 returns 5
    // unchanged.
    qint32 mark = qint32(qFromBigEndian<quint32>(digest.constData()) & 0x7fffffff);
    // 1 is what a file catalogue and older builds write; 0 is no mark.
    return mark < 2 ? mark + 2 : mark;
}

TMainDataModule::~TMainDataModule() = default;

// Close followed by Open drops each data set's cached row values and pending changes and rereads
// its columns and layout. TagsTable and the queries are left alone, and the result reports only
// whether MainTable came back.
bool TMainDataModule::ReopenCatalogueTables() {
    try {
        MainTable.Close();
        MainTable.Open();
        GenreTable.Close();
        GenreTable.Open();
        CD_TypeTable.Close();
        CD_TypeTable.Open();
        AliasTable.Close();
        AliasTable.Open();  // MainTable's Open put it on its first row
        return MainTable.Active();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot reopen the catalogue tables:" << e.text();
        return false;
    }
}

namespace {
// Up to this many cleared marks are logged one by one.
constexpr qint64 kFewMarks = 2000;
}  // namespace

// There are two paths. On a server, LastImportMark is nonzero and one UPDATE clears this client's
// marks. On a file, one UPDATE clears every nonzero mark, and only if that fails for a reason
// other than a busy lock does the method fall back to locating and posting each marked row.
bool TMainDataModule::ClearLastImported() {
    // The return value is not used here; a failed reopen shows up as an inactive MainTable on the
    // next line.
    ReopenCatalogueTables();
    if (!MainTable.Active()) return false;
    if (const qint32 mark = LastImportMark(); mark != 0) {
        // Marks without an owner (older builds wrote 1) go as they always did.
        try {
            // The mark, 1 and -1 are bound together, so other clients' marks are untouched.
            // nowText becomes each cleared row's LU_DATE.
            MainADOConnection.Execute("UPDATE " + MainRowsTable() +
                                          " SET LAST_IMPORTED = 0, LU_DATE = ? "
                                          "WHERE LAST_IMPORTED IN (?, 1, -1)",
                                      {nowText(), mark});
            // The bulk UPDATE bypasses MainTable. First refreshes its current row, whose cached
            // values may predate the change.
            MainTable.First();
            return true;
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue)
                << "Clearing this client's last-import marks failed:" << e.text();
            return false;
        }
    }
    // Only rows that carry the mark change (and get a new LU_DATE); one statement
    // does what editing and posting each of them would.
    try {
        {
            // The marks of one import are few: logged row by row, the list moves just
            // those rows. Clearing many writes one "everything" mark instead.
            const qint64 marked = MainADOConnection
                                      .ScalarValue("SELECT count(*) FROM " + MainRowsTable() +
                                                   " WHERE LAST_IMPORTED > 0 OR LAST_IMPORTED < 0")
                                      .toLongLong();
            // The optional pause lives until the end of this inner block, so it covers only the
            // UPDATE below. For example, 2001 marked rows create it and 2000 do not.
            std::optional<changelog::TPause> pause;
            if (marked > kFewMarks) pause.emplace(MainADOConnection);
            MainADOConnection.Execute("UPDATE " + MainRowsTable() +
                                          " SET LAST_IMPORTED = 0, LU_DATE = ? "
                                          "WHERE LAST_IMPORTED > 0 OR LAST_IMPORTED < 0",
                                      {nowText()});
        }
        MainTable.First();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Clearing the last-import mark at once failed:" << e.text();
        // Row by row would wait out the same lock once per row.
        if (e.code() == kDbBusy) return false;
        // On a server the one statement is all of the change or none of it; row by row
        // could leave half of it.
        if (MainADOConnection.IsServer()) return false;
    }
    // Fallback for a file catalogue: the record numbers are read in full and the query is closed
    // before any edit starts. A listing failure only shortens the list.
    TDbQuery marked(MainADOConnection, "SELECT N FROM MAIN_TABLE WHERE LAST_IMPORTED <> 0");
    QStringList numbers;
    try {
        for (marked.Open(); !marked.Eof(); marked.Next()) numbers << marked.Fields(0).AsString();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot list the last imported records:" << e.text();
    }
    marked.Close();
    // all becomes false at the first failing record and stays false. The loop still goes on, and
    // each failed edit is cancelled so that MainTable is back in Browse, which the next Locate
    // requires.
    bool all = true;
    for (const QString& n : numbers) {
        try {
            // A number that no longer matches a row is skipped and does not count as a failure.
            if (!MainTable.Locate("N", n)) continue;
            MainTable.Edit();
            MainTable.FieldByName("LAST_IMPORTED").SetAsBoolean(false);
            MainTable.Post();
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue)
                << "Cannot clear the last-import mark of record" << n << ":" << e.text();
            all = false;
            try {
                MainTable.Cancel();
            } catch (const EDbError& e2) {
                qCWarning(lcCatalogue) << "Cannot cancel the edit:" << e2.text();
            }
        }
    }
    return all;
}

// Both outcomes leave MainTable in Browse: a failed Post is followed by a Cancel that drops the
// pending changes. A false result means Post or Cancel threw, not that the user declined.
bool TMainDataModule::postOrCancel(bool post) {
    try {
        if (post)
            MainTable.Post();
        else
            MainTable.Cancel();
        return true;
    } catch (const EDbError& e) {
        // The row's changes are dropped; the caller tells the user.
        qCWarning(lcCatalogue) << "Cannot post the record:" << e.text();
        try {
            MainTable.Cancel();
        } catch (const EDbError& e2) {
            qCWarning(lcCatalogue) << "Cannot cancel the edit:" << e2.text();
        }
        return false;
    }
}

// An empty path adds a blank record named "untitled movie" for the user to fill in; a non-empty
// path adds a record filled by FillRecordFromFile. The name check runs before any table work, so a
// skipped file leaves MainTable untouched.
bool TMainDataModule::AddRecord(const QString& path, bool silent) {
    if (!path.isEmpty() && !nameRepresentable(path)) {
        // The name on disk is not valid UTF-8: no text can name the file again.
        const QString name = escapedFileName(path);
        qCWarning(lcCatalogue) << "Skipped a file whose name is not valid UTF-8:" << name;
        prompter_.message("The file name \"" + name +
                              "\" is not valid text, the file can't be added and is skipped.",
                          "Error...", MsgIcon::Error);
        return false;
    }
    try {
        ReopenCatalogueTables();
        // Append puts MainTable in Insert state; each exit below either cancels or posts it,
        // including the exception handler.
        MainTable.Append();
        if (!path.isEmpty()) {
            // A folder, an unset FillRecordFromFile, or a fill that reports failure all cancel the
            // insert and return false.
            if (QFileInfo(path).isDir() || !FillRecordFromFile ||
                !FillRecordFromFile(*this, path)) {
                MainTable.Cancel();
                return false;
            }
            // A record the catalogue refused is not there: never report it as added.
            const bool post = silent || recordEditor_.EditRecords(*this, EditRecordsRequest{});
            // When the user declines, postOrCancel cancels and returns true, so the method reports
            // true without calling FileRecordAdded.
            if (!postOrCancel(post)) return false;
            if (post && FileRecordAdded) {
                // The record is stored: what follows must not undo that.
                try {
                    // N is read from the row that Post moved to, which is the newly inserted one.
                    FileRecordAdded(*this, MainTable.FieldByName("N").AsLargeInt(), path);
                } catch (const EDbError& e) {
                    qCWarning(lcCatalogue) << "Nothing more kept of the new record:" << e.text();
                }
            }
            return true;
        }
        MainTable.FieldByName("NAME").SetAsString("untitled movie");
        return postOrCancel(recordEditor_.EditRecords(*this, EditRecordsRequest{}));
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot add a record:" << e.text();
        try {
            // Cancel is tried only on an active table, because Cancel throws when the table is
            // closed.
            if (MainTable.Active()) MainTable.Cancel();
        } catch (const EDbError& e2) {
            qCWarning(lcCatalogue) << "Cannot cancel the new record:" << e2.text();
        }
        return false;
    }
}

// The table is reopened and positioned on the record before the editor opens, so the editor works
// on that row. A missing number returns false without opening the editor.
bool TMainDataModule::EditRecord(const QString& number) {
    ReopenCatalogueTables();
    try {
        if (!MainTable.Locate("N", number)) return false;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot find record" << number << ":" << e.text();
        return false;
    }
    return postOrCancel(recordEditor_.EditRecords(*this, EditRecordsRequest{}));
}

// The numbers are split on any line ending and blank lines are dropped; each number found adds a
// (NAME, number) entry and missing ones are left out. Afterwards MainTable is put back on the
// first listed number, so "12\r\n\r\n7" gives entries for 12 and 7 and leaves the table on 12 when
// both exist.
bool TMainDataModule::EditRecords(const QString& numbers) {
    ReopenCatalogueTables();
    if (numbers.isNull()) return false;
    EditRecordsRequest request;
    request.several = true;
    const QStringList list = numbers.split(QRegularExpression("\r\n|\n|\r"), Qt::SkipEmptyParts);
    try {
        for (const QString& n : list) {
            if (MainTable.Locate("N", n))
                request.entries.append({MainTable.FieldByName("NAME").AsString(), n});
        }
        if (!list.isEmpty()) MainTable.Locate("N", list.first());
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot find the records to edit:" << e.text();
        return true;
    }
    return postOrCancel(recordEditor_.EditRecords(*this, request));
}

// After Delete, MainTable stands on the row following the deleted one, or at EOF when the deleted
// row was the last.
bool TMainDataModule::DeleteRecord(const QString& number) {
    try {
        ReopenCatalogueTables();
        if (!MainTable.Locate("N", number)) return false;
        MainTable.Delete();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot delete record" << number << ":" << e.text();
        return false;
    }
}

// The column is resolved against MAIN_TABLE's own column list, so only a name the table reports,
// in the table's spelling, goes into the SQL. Empty values are dropped and one empty string is put
// first, so the list always holds at least one item.
void TMainDataModule::ListDistinctValues(const QString& column, QStringList& list) {
    TDbTable columns(MainADOConnection, "MAIN_TABLE", true);
    columns.Open();
    const int index = columns.FieldIndex(column);
    if (index < 0) throw EDbError(QString("Field '%1' not found").arg(column));
    const QString name = columns.FieldNames().at(index);  // a known name, never outside text
    columns.Close();
    TDbQuery q(MainADOConnection, "SELECT DISTINCT " + name + " FROM MAIN_TABLE ORDER BY " + name);
    list.clear();
    for (q.Open(); !q.Eof(); q.Next()) {
        const QString v = q.Fields(0).AsString();
        if (!v.isEmpty()) list << v;
    }
    list.prepend(QString(""));
}

// Results are appended without clearing list. FileListQuery is closed before and after, so each
// call reruns kFileListSql and leaves no rows held.
void TMainDataModule::ListKnownFiles(QStringList& list) {
    FileListQuery.Close();
    for (FileListQuery.Open(); !FileListQuery.Eof(); FileListQuery.Next())
        list << FileListQuery.Fields(0).AsString();
    FileListQuery.Close();
}

void TMainDataModule::ListKnownFileBytes(const std::function<void(std::string_view)>& each) {
    // Straight from the rows table and once: a scan per medium would read every row four
    // times.
    TDbCursor c(MainADOConnection,
                "SELECT ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, ISON_LOCALNET, "
                "LOCALNET_URL, ISON_FTP, FTP_URL FROM " +
                    MainRowsTable());
    // Columns come in (flag, address) pairs at 0–1, 2–3, 4–5 and 6–7. An address is passed on only
    // when its flag reads as the integer 1, so a row with both HDD and FTP set calls each twice.
    while (c.Next())
        for (int k = 0; k < 8; k += 2)
            if (c.Int(k) == 1) each(c.Utf8(k + 1));
}

// A row with empty ALTNAMES still calls the callback once, with a one-item list holding an empty
// string, because this split keeps empty parts.
void TMainDataModule::ListKnownAltNames(const std::function<void(const QStringList&)>& callback) {
    TDbQuery q(MainADOConnection, "SELECT ALTNAMES FROM MAIN_TABLE ORDER BY N");
    for (q.Open(); !q.Eof(); q.Next())
        callback(q.Fields(0).AsString().split(QRegularExpression("\r\n|\n|\r")));
}

// A row is kept only when ADAPTIVE_CRC reads as a number other than -1 and FILESIZE is positive.
// For example, CRC 1234 with a null FILESIZE gives size -1 and is dropped. A CRC that fails to
// convert skips the row before its size is read.
void TMainDataModule::ListKnownFingerprints(QList<TFingerprint>& list) {
    list.clear();
    TDbQuery q(MainADOConnection, "SELECT ADAPTIVE_CRC, FILESIZE FROM MAIN_TABLE ORDER BY N");
    for (q.Open(); !q.Eof(); q.Next()) {
        int crc = -1;
        qint64 size = -1;
        try {
            crc = q.Fields(0).AsInteger();
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Skipped a fingerprint that is not a number:" << e.text();
            continue;
        }
        try {
            size = q.Fields(1).IsNull() ? -1 : q.Fields(1).AsLargeInt();
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue)
                << "A file size that is not a number reads as unknown:" << e.text();
            size = -1;
        }
        if (crc != -1 && size > 0) list.append({size, static_cast<qint32>(crc)});
    }
}

// A file with no VERSION_TABLE and no MAIN_TABLE is an error rather than version 0. A
// VERSION_TABLE without rows also gives 0, and only its first row is read.
int TMainDataModule::ReadCatalogueVersion() {
    // Engine errors (a busy or unreadable file) are thrown, never read as version 0:
    // version 0 would move the catalogue aside for an upgrade.
    const bool hasVersionTable = MainADOConnection.HasTable("VERSION_TABLE");
    if (!hasVersionTable) {
        if (!CatalogueHasMainTable()) throw EDbError("The file has no catalogue tables.");
        return 0;
    }
    TDbTable version(MainADOConnection, "VERSION_TABLE", /*readOnly=*/true);
    version.Open();
    if (version.Eof()) return 0;
    return version.FieldByName("BASE_VERSION").AsInteger();
}

bool TMainDataModule::CatalogueHasMainTable() {
    // With narrow rows MAIN_TABLE is a view over its two tables.
    return MainADOConnection.HasTable("MAIN_TABLE", /*viewsCount=*/true);
}

// HasNarrowRows is asked on every call, so the answer follows whichever catalogue is currently
// open on the connection.
QString TMainDataModule::MainRowsTable() {
    return HasNarrowRows(MainADOConnection) ? QString("MAIN_TABLE_ROWS") : QString("MAIN_TABLE");
}

// The number is bound as a parameter; an engine error is logged and read as no tags.
QString TMainDataModule::TagsOfRecord(qint64 number) {
    try {
        return MainADOConnection.ScalarValue("SELECT TAGS FROM MAIN_TABLE WHERE N = ?", {number})
            .toString();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "reading the tags of record" << number << "failed:" << e.text();
        return QString();
    }
}

// Turns a read error from CatalogueHasMainTable into false, so callers that only ask whether this
// is a catalogue need no try block.
bool TMainDataModule::HasMainTable() {
    try {
        return CatalogueHasMainTable();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot look for the main table:" << e.text();
        return false;
    }
}

}  // namespace pellmora
