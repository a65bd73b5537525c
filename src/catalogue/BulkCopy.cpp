/*
 * Copies records from another catalogue file into the open one by attaching the file as pm_src on
 * the target's connection. Prepare attaches it and installs an authorizer that refuses changes to
 * pm_src. It reads the column layouts on both sides, where records are either one wide table or a
 * narrow rows table plus a texts table, and builds the SQL text of five statements. Each call to
 * Next then fills a temp map with one slice of source row ids and inserts the rows with new
 * numbers, base plus position, under one transaction with the change log paused. Prepare must
 * succeed before Next; the destructor detaches the file.
 */
#include "catalogue/BulkCopy.h"

#include <cstring>

#include "catalogue/CatalogueStorage.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"
#include "catalogue/StorageLayout.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Source rows copied by one statement, between two progress reports.
constexpr int kBulkSlice = 2000;

QString q(const QString& name) { return sqlQuoteName(name); }

// The attached source is only read: a statement that would change it is refused
// when it is prepared. The engine cannot attach a file read-only by name.
int readSourceOnly(void*, int action, const char* what, const char*, const char* schema,
                   const char*) {
    // Compares the schema name and returns false for a null name.
    const auto isSource = [](const char* name) { return name && std::strcmp(name, "pm_src") == 0; };
    switch (action) {
        // Reading and transaction control are allowed on every schema, pm_src included.
        case SQLITE_READ:
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return SQLITE_OK;
        case SQLITE_PRAGMA:
            // Questions only: the source's table layouts.
            return !isSource(schema) || std::strcmp(what, "table_info") == 0 ? SQLITE_OK
                                                                             : SQLITE_DENY;
        // For ALTER TABLE the engine passes the database name as the first text argument, not in
        // the schema slot.
        case SQLITE_ALTER_TABLE:
            return isSource(what) ? SQLITE_DENY : SQLITE_OK;
        // Any other action (insert, update, delete, create, drop and so on) is refused when it
        // names pm_src; main and temp stay writable.
        default:
            return isSource(schema) ? SQLITE_DENY : SQLITE_OK;
    }
}

struct TableColumns {
    QStringList names, defaults;
    QString key;
};

// One row per column. The key is the column with pk = 1, the first key column. Defaults stay as
// SQL text so they can be put into coalesce() later.
TableColumns columnsOf(TDbConnection& c, const QString& schema, const QString& table) {
    TableColumns t;
    TDbQuery info(c, "PRAGMA " + schema + ".table_info(" + q(table) + ")");
    for (info.Open(); !info.Eof(); info.Next()) {
        t.names << info.FieldByName("name").AsString();
        t.defaults << info.FieldByName("dflt_value").AsString();
        if (info.FieldByName("pk").AsInteger() == 1) t.key = t.names.last();
    }
    return t;
}

bool hasTable(TDbConnection& c, const QString& schema, const QString& name) {
    return c.ScalarValue("SELECT count(*) FROM " + schema +
                             ".sqlite_master WHERE type = 'table' AND name = ?",
                         {name})
               .toInt() > 0;
}

}  // namespace

TBulkCopy::TBulkCopy(TDbConnection& target, const QString& sourcePath)
    : target_(target), sourcePath_(sourcePath) {}

TBulkCopy::~TBulkCopy() {
    // Only an attach that succeeded needs undoing. Errors are logged, not thrown, because this is
    // a destructor.
    if (!attached_) return;
    sqlite3_set_authorizer(TDbConnectionInternals::Handle(target_), nullptr, nullptr);
    try {
        target_.Execute("DELETE FROM temp.pm_import_map");
        target_.Execute("DETACH DATABASE pm_src");
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot let go of the imported catalogue:" << e.text();
    }
}

bool TBulkCopy::Prepare(const QStringList& columns, QString* why) {
    try {
        // A source never has a password here: the import cannot supply one.
        target_.Execute("ATTACH DATABASE ? AS pm_src KEY ''", {sourcePath_});
        // Set before the later steps, so the destructor detaches even when Prepare throws
        // afterwards.
        attached_ = true;
        sqlite3_set_authorizer(TDbConnectionInternals::Handle(target_), readSourceOnly, nullptr);
        const QString main = layout::kMainTable;
        const QString rowsName = main + layout::kRowsSuffix;
        const QString textName = main + layout::kTextSuffix;
        const bool narrowSource = HasNarrowRows(target_, "pm_src");
        const bool narrowTarget = HasNarrowRows(target_);
        const QStringList sourceTexts =
            narrowSource ? columnsOf(target_, "pm_src", textName).names : QStringList();
        const QString targetRowsName = narrowTarget ? rowsName : main;
        const TableColumns targetRows = columnsOf(target_, "main", targetRowsName);
        const QStringList targetTexts =
            narrowTarget ? columnsOf(target_, "main", textName).names : QStringList();
        // New record numbers are written into this column, so a table without a single-column key
        // cannot take them.
        if (targetRows.key.isEmpty()) throw EDbError("the catalogue's records have no number");

        // Each map entry is joined to its source row by old row id. Texts are left-joined, so rows
        // without a text row still come.
        QString from = "temp.pm_import_map m JOIN pm_src." + q(narrowSource ? rowsName : main) +
                       " s ON s.rowid = m.old";
        if (narrowSource) from += " LEFT JOIN pm_src." + q(textName) + " t ON t.N = m.old";
        // The map numbers a slice's rows from 1, so with base 120 a slice of three rows gets 121,
        // 122 and 123.
        QStringList rowCols = {q(targetRows.key)}, rowValues = {"m.new + ?"};
        QStringList textCols = {q(targetRows.key)}, textValues = {"m.new + ?"}, anyText;
        // Texts packed with the source's dictionaries are packed again for the target:
        // its dictionaries are others.
        const bool sourceDictionaries =
            narrowSource &&
            target_.ScalarValue("SELECT count(*) FROM pm_src.sqlite_master WHERE name = ?",
                                {QString(layout::kDictionaryTable)})
                    .toInt() > 0;
        for (const QString& c : columns) {
            const bool packed = sourceTexts.contains(c);
            const QString value = (packed ? "t." : "s.") + q(c);
            if (targetTexts.contains(c)) {
                textCols << q(c);
                // Three cases: text packed without source dictionaries is copied as stored; text
                // packed with them is unpacked and packed again; plain text is packed.
                textValues << (packed && !sourceDictionaries ? value
                               : packed
                                   ? QString("%1(%2(%3))")
                                         .arg(layout::kPackFunction, layout::kUnpackFunction, value)
                                   : QString("%1(%2)").arg(layout::kPackFunction, value));
                // A text row is written only when at least one of its columns is not null.
                anyText << value + " IS NOT NULL";
                continue;
            }
            const int at = static_cast<int>(targetRows.names.indexOf(c));
            if (at < 0) throw EDbError("the catalogue has no column " + c);
            // The target keeps this column in its rows table, so text packed in the source is
            // unpacked for it.
            QString v = packed ? QString("%1(%2)").arg(layout::kUnpackFunction, value) : value;
            // What a row posted without this value gets.
            if (!targetRows.defaults[at].isEmpty())
                v = "coalesce(" + v + ", " + targetRows.defaults[at] + ")";
            rowCols << q(c);
            rowValues << v;
        }
        // LU_DATE is not copied, so it is bound to the lastUpdate argument of Next.
        if (targetRows.names.contains("LU_DATE") && !columns.contains("LU_DATE")) {
            rowCols << q("LU_DATE");
            rowValues << "?";
        }
        // Changes no row, but takes the write lock on the catalogue alone.
        lock_ = "DELETE FROM main." + q(targetRowsName) + " WHERE 0";
        rows_ = "INSERT INTO main." + q(targetRowsName) + " (" + rowCols.join(", ") + ") SELECT " +
                rowValues.join(", ") + " FROM " + from + " ORDER BY m.new";
        texts_ = anyText.isEmpty()
                     ? QString()
                     : "INSERT INTO main." + q(textName) + " (" + textCols.join(", ") +
                           ") SELECT " + textValues.join(", ") + " FROM " + from + " WHERE " +
                           anyText.join(" OR ") + " ORDER BY m.new";
        // The next kBulkSlice source row ids after from and up to to, inserted in order so the
        // map's new column numbers them in source order.
        fill_ = "INSERT INTO temp.pm_import_map (old) SELECT rowid FROM pm_src." +
                q(narrowSource ? rowsName : main) +
                " WHERE rowid > ? AND rowid <= ? ORDER BY rowid LIMIT " +
                QString::number(kBulkSlice);
        // Numbers as the engine would give them, never one given before.
        const QString highest =
            "coalesce((SELECT max(rowid) FROM main." + q(targetRowsName) + "), 0)";
        // The higher of the autoincrement counter and the highest row id. With seq = 500 and max
        // rowid = 300 the base is 500, so a number deleted earlier is not used again.
        nextNumber_ = hasTable(target_, "main", "sqlite_sequence")
                          ? "SELECT max(coalesce((SELECT seq FROM main.sqlite_sequence WHERE "
                            "name = '" +
                                targetRowsName + "'), 0), " + highest + ")"
                          : "SELECT " + highest;
        // IF NOT EXISTS lets a second Prepare on the same connection reuse the table.
        target_.Execute(
            "CREATE TEMP TABLE IF NOT EXISTS pm_import_map (new INTEGER PRIMARY KEY, old INTEGER "
            "NOT NULL)");
        return true;
    } catch (const EDbError& e) {
        if (why) *why = e.text();
        return false;
    }
}

TBulkCopy::Slice TBulkCopy::Next(qint64 from, qint64 to, const QString& lastUpdate) {
    Slice slice;
    // The slice's source rows, numbered from 1 in their order.
    target_.Execute("DELETE FROM temp.pm_import_map");
    // Run outside the try: a source read error leaves Next as an EDbError.
    target_.Execute(fill_, {from, to});
    slice.rows = target_.ScalarValue("SELECT count(*) FROM temp.pm_import_map").toInt();
    // At the end rows is 0 and copied stays -1.
    if (slice.rows == 0) return slice;
    // The highest source key in the slice; the caller starts the next slice after it.
    slice.last = target_.ScalarValue("SELECT max(old) FROM temp.pm_import_map").toLongLong();
    try {
        // The catalogue's write lock, and only its: BEGIN IMMEDIATE would also lock
        // the source (which fails on a read-only one) and make the commit span both
        // files (through a master journal beside the catalogue).
        target_.Execute("BEGIN");
        target_.Execute(lock_);
        {
            // One "everything" mark for the slice instead of one entry per row.
            changelog::TPause pause(target_);
            // Read after the lock, so no other writer can take these numbers before the commit.
            const qint64 base = target_.ScalarValue(nextNumber_).toLongLong();
            target_.Execute(rows_, {base, lastUpdate});
            // Read before the text insert, so it counts only the record rows.
            slice.copied = target_.ScalarValue("SELECT changes()").toInt();
            // The same base gives each text row the number of its record.
            if (!texts_.isEmpty()) target_.Execute(texts_, {base});
        }
        // The pause ends before the commit, when its scope closes.
        target_.Commit();
    } catch (const EDbError& e) {
        // Nothing of the slice stays in the catalogue; copied = -1 tells the caller to copy these
        // rows another way.
        target_.Rollback();
        slice.copied = -1;
        slice.why = e.text();
    }
    return slice;
}

}  // namespace pellmora
