/*
 * TCatalogueStore reads and writes catalogue records, their genre, disc type, tag and alias
 * lookups, and savepoint transactions, all over the data module's one connection. Queries are
 * built as SQL text whose column names pass checkedColumn and whose values are bound, and they are
 * walked with TDbCursor. Single-record edits, deletes, tags and aliases instead go through the
 * data module's table objects with Locate, Edit or Append, then Post, and are cancelled on error.
 * Nested Transaction objects share the store's depth_ counter to name their savepoints, so they
 * must end in the reverse order of their creation.
 */
#include "catalogue/Store.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "catalogue/StorageLayout.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Column names come from our own code; a name of any other shape never reaches a
// statement.
QString checkedColumn(const QString& column) {
    // The pattern admits an identifier only: a letter or underscore, then letters, digits or
    // underscores. So "Title" passes, while "a b" or a name holding a quote throws EDbError. The
    // result is upper-cased, so "title" and "TITLE" yield the same statement.
    static const QRegularExpression shape("^[A-Za-z_][A-Za-z0-9_]*$");
    if (!shape.match(column).hasMatch()) throw EDbError("Not a column name: " + column);
    return column.toUpper();
}

// For {"n", "title"} this gives "N", "TITLE", each name double-quoted. An empty list gives an
// empty string.
QString columnList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns) quoted << "\"" + checkedColumn(c) + "\"";
    return quoted.join(", ");
}

// The filter's equalities as a WHERE clause over MAIN_TABLE, its values appended.
QString whereOf(const TRowFilter& f, QVariantList& params, const QString& prefix = QString()) {
    // Each term adds its value to params in the same order, so every ? lines up with its value.
    // The prefix qualifies the column when another table is joined. An empty filter returns an
    // empty string, so callers can append the result as it is.
    QStringList terms;
    for (const auto& [column, value] : f.equals) {
        terms << prefix + "\"" + checkedColumn(column) + "\" = ?";
        params << value;
    }
    return terms.isEmpty() ? QString() : " WHERE " + terms.join(" AND ");
}

// Record numbers in ascending chunks that stay below the engines' limits of bound values.
QList<QList<qint64>> chunksOf(QList<qint64> numbers) {
    // Numbers are sorted and duplicates dropped, so no number is bound twice and the chunks
    // ascend. 1200 numbers give chunks of 500, 500 and 200, and an empty list gives no chunk at
    // all.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QList<QList<qint64>> out;
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < numbers.size(); from += kChunk)
        out.append(numbers.mid(from, kChunk));
    return out;
}

}  // namespace

// A NULL gives an empty string, and a blob is decoded as UTF-8 rather than converted by QVariant.
QString TRecord::Text(const QString& column) const {
    const QVariant v = Value(column);
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// A NULL gives 0, and a double is truncated, so 3.9 becomes 3. Text is trimmed and parsed, so " 42
// " gives 42, while "4x" throws EDbError.
qint64 TRecord::Integer(const QString& column) const {
    const QVariant v = Value(column);
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) throw EDbError(QString("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

// Numbers count as set when non-zero. Text is set when it is "true" or "yes" in any case, or when
// it parses to a non-zero integer, so "no" and "0" both give false.
bool TRecord::Flag(const QString& column) const {
    const QVariant v = Value(column);
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return s.compare("true", Qt::CaseInsensitive) == 0 ||
           s.compare("yes", Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
}

// Unlike Integer, this never throws: text that does not parse, such as "12.5" or an empty value,
// yields otherwise.
qint64 TRecord::Int(const QString& column, qint64 otherwise) const {
    bool ok = false;
    const qint64 n = Text(column).trimmed().toLongLong(&ok);
    return ok ? n : otherwise;
}

// A TStoreRow forwards to its cursor, so it shows whichever row the cursor currently sits on and
// is valid only while that cursor lives.
bool TStoreRow::IsNull(int i) const { return c_.IsNull(i); }
qint64 TStoreRow::Int(int i) const { return c_.Int(i); }
QString TStoreRow::Text(int i) const { return c_.Text(i); }
std::string_view TStoreRow::Utf8(int i) const { return c_.Utf8(i); }
QVariant TStoreRow::Value(int i) const { return c_.Value(i); }

TDbConnection& TCatalogueStore::conn() const { return dm_.MainADOConnection; }

// Every capability follows from whether the connection is a server: a file catalogue allows
// passwords and file backups, while a server gives versioned rows.
TStoreCapabilities TCatalogueStore::Capabilities() const {
    TStoreCapabilities c;
    const bool server = conn().IsServer();
    c.passwordPossible = !server;
    c.fileBackup = !server;
    c.versionedRows = server;
    return c;
}

QString TCatalogueStore::ConnectionString() const { return conn().ConnectionString(); }
bool TCatalogueStore::Connected() const { return conn().Connected(); }
QString TCatalogueStore::CatalogueFile() const { return conn().FileName(); }
bool TCatalogueStore::Exclusive() const { return conn().Mode == ShareMode::Exclusive; }

void TCatalogueStore::ReadEachRowOnce() {
    // Through a memory map every page read would stay resident to the end.
    if (!conn().IsServer()) conn().Execute("PRAGMA mmap_size = 0");
}

QStringList TCatalogueStore::RecordColumns() {
    // The main table's description is read once when the catalogue's tables open.
    if (!dm_.MainTable.Active() && !dm_.ReopenCatalogueTables())
        throw EDbError("The catalogue's records cannot be read");
    return dm_.MainTable.FieldNames();
}

std::optional<TRecord> TCatalogueStore::Read(qint64 number, const QStringList& columns) {
    // An empty column list means every column of the main table.
    const QStringList names = columns.isEmpty() ? RecordColumns() : columns;
    const bool versioned = Capabilities().versionedRows;
    QString sql = "SELECT " + columnList(names);
    // ROW_VERSION is read after the named columns, so with three names the version sits at index
    // 3.
    if (versioned) sql += ", ROW_VERSION";
    TDbCursor c(conn(), sql + " FROM MAIN_TABLE WHERE N = ?", {number});
    // A number with no row gives nullopt rather than an empty record.
    if (!c.Next()) return std::nullopt;
    TRecord r;
    r.SetNumber(number);
    for (int i = 0; i < names.size(); ++i) r.SetValue(names[i], c.Value(i));
    if (versioned) r.SetVersion(c.Int(int(names.size())));
    return r;
}

TStoreResult TCatalogueStore::Store(const TRecordPatch& patch) {
    TDbTable& t = dm_.MainTable;
    try {
        // Failed when the tables cannot open, Gone when no row has this number; the values are
        // then set and PostOver checks them against versionRead.
        if (!t.Active() && !dm_.ReopenCatalogueTables()) return TStoreResult::Failed;
        if (!t.Locate("N", QString::number(patch.number))) return TStoreResult::Gone;
        t.Edit();
        for (const auto& [column, value] : patch.values) t.FieldByName(column).SetValue(value);
        t.PostOver(patch.versionRead);
        return TStoreResult::Stored;
    } catch (const EDbError& e) {
        // The table is taken back out of Edit so later edits start clean. A failed cancel is only
        // logged, so the original error still decides the result.
        try {
            if (t.State() == DataSetState::Edit) t.Cancel();
        } catch (const EDbError& e2) {
            qCWarning(lcCatalogue) << "cancelling record" << patch.number << "failed:" << e2.text();
        }
        if (e.code() == kDbRowChanged) return TStoreResult::Changed;
        if (e.code() == kDbRowGone) return TStoreResult::Gone;
        qCWarning(lcCatalogue) << "record" << patch.number << "not stored:" << e.text();
        return TStoreResult::Failed;
    }
}

bool TCatalogueStore::Delete(qint64 number) {
    TDbTable& t = dm_.MainTable;
    // Unlike Store, which returns Failed, a catalogue that cannot open makes Delete throw.
    if (!t.Active() && !dm_.ReopenCatalogueTables()) throw EDbError("The catalogue is not open");
    if (!t.Locate("N", QString::number(number))) return false;
    t.Delete();
    return true;
}

bool TCatalogueStore::ListRows(const QStringList& columns, const TRowFilter& filter,
                               const std::function<bool(const TStoreRow&)>& each) {
    const QString head = "SELECT " + columnList(columns) + " FROM MAIN_TABLE";
    // The same TStoreRow is handed to each for every row; each returning false stops the walk and
    // makes ListRows return false.
    const auto walk = [&](const QString& sql, const QVariantList& params) {
        TDbCursor c(conn(), sql, params);
        const TStoreRow row(c);
        while (c.Next())
            if (!each(row)) return false;
        return true;
    };
    // Without a number list, one statement returns every matching row ordered by N.
    if (!filter.numbers) {
        QVariantList params;
        const QString where = whereOf(filter, params);
        return walk(head + where + " ORDER BY N", params);
    }
    // Chunks ascend and each is ordered by N, so rows still arrive in ascending N overall. Numbers
    // with no row are skipped silently, and an empty number list runs no query and returns true.
    for (const QList<qint64>& chunk : chunksOf(*filter.numbers)) {
        QVariantList params;
        QString where = whereOf(filter, params);
        where += (where.isEmpty() ? " WHERE " : " AND ") + QString("N IN (") +
                 QStringList(chunk.size(), "?").join(',') + ")";
        for (qint64 n : chunk) params << n;
        if (!walk(head + where + " ORDER BY N", params)) return false;
    }
    return true;
}

qint64 TCatalogueStore::Count(const TRowFilter& filter) {
    // With a number list the rows are spread over several chunked queries, so they are counted by
    // walking them. Duplicated numbers count once, because chunksOf drops repeats.
    if (filter.numbers) {
        qint64 n = 0;
        ListRows({"N"}, filter, [&n](const TStoreRow&) {
            ++n;
            return true;
        });
        return n;
    }
    QVariantList params;
    const QString where = whereOf(filter, params);
    return conn().ScalarValue("SELECT Count(N) FROM MAIN_TABLE" + where, params).toLongLong();
}

QList<QPair<QString, qint64>> TCatalogueStore::CountBy(const QString& column,
                                                       const TRowFilter& filter, bool descending) {
    // Count of the column counts only non-NULL values, so the group of NULLs, if any, reports 0.
    const QString c = "\"" + checkedColumn(column) + "\"";
    QVariantList params;
    const QString where = whereOf(filter, params);
    QList<QPair<QString, qint64>> out;
    TDbCursor q(conn(),
                "SELECT " + c + ", Count(" + c + ") FROM MAIN_TABLE" + where + " GROUP BY " + c +
                    " ORDER BY " + c + (descending ? " DESC" : " ASC"),
                params);
    while (q.Next()) out.append({q.Text(0), q.Int(1)});
    return out;
}

QList<QPair<QString, qint64>> TCatalogueStore::CountByGenre(const TRowFilter& filter) {
    QVariantList params;
    // Columns are qualified because GENRE_TABLE is joined. The inner join leaves out records whose
    // GENRE_ID matches no genre.
    const QString where = whereOf(filter, params, "MAIN_TABLE.");
    QList<QPair<QString, qint64>> out;
    TDbCursor q(conn(),
                "SELECT GENRE_TABLE.GENRE_STR, Count(MAIN_TABLE.GENRE_ID) FROM GENRE_TABLE INNER "
                "JOIN MAIN_TABLE ON GENRE_TABLE.N_GENRE = MAIN_TABLE.GENRE_ID" +
                    where +
                    " GROUP BY GENRE_TABLE.GENRE_STR ORDER BY Count(MAIN_TABLE.GENRE_ID) DESC",
                params);
    while (q.Next()) out.append({q.Text(0), q.Int(1)});
    return out;
}

QList<QPair<QString, int>> TCatalogueStore::Genres() {
    QList<QPair<QString, int>> out;
    TDbCursor q(conn(), "SELECT N_GENRE, GENRE_STR FROM GENRE_TABLE ORDER BY N_GENRE");
    while (q.Next()) out.append({q.Text(1), int(q.Int(0))});
    return out;
}

QList<QPair<QString, int>> TCatalogueStore::DiscTypes() {
    QList<QPair<QString, int>> out;
    TDbCursor q(conn(), "SELECT N_CD_TYPE, CD_TYPE_STR FROM CD_TYPE_TABLE ORDER BY N_CD_TYPE");
    while (q.Next()) out.append({q.Text(1), int(q.Int(0))});
    return out;
}

QStringList TCatalogueStore::CategoriesNotCarried(QStringList names) {
    // Empty and repeated names are dropped first, so each name is looked up once. For example, 950
    // names run as queries of 400, 400 and 150.
    names.removeAll(QString());
    names.removeDuplicates();
    QStringList gone;
    constexpr qsizetype kPerQuery = 400;  // well within the engines' parameter limits
    for (qsizetype from = 0; from < names.size(); from += kPerQuery) {
        const QStringList part = names.mid(from, kPerQuery);
        QStringList values;
        QVariantList params;
        for (const QString& n : part) values << "(?)", params << n;
        // Each name is one look into the category index.
        TDbCursor c(conn(),
                    "WITH c(name) AS (VALUES " + values.join(',') +
                        ") SELECT name FROM c WHERE NOT EXISTS (SELECT 1 FROM " +
                        dm_.MainRowsTable() + " WHERE CATEGORY = c.name)",
                    params);
        while (c.Next()) gone << c.Text(0);
    }
    return gone;
}

QStringList TCatalogueStore::CategoriesOf(const QList<qint64>& numbers) {
    QStringList out;
    for (const QList<qint64>& chunk : chunksOf(numbers)) {
        QVariantList params;
        for (qint64 n : chunk) params << n;
        TDbCursor c(conn(),
                    "SELECT DISTINCT CATEGORY FROM " + dm_.MainRowsTable() + " WHERE N IN (" +
                        QStringList(chunk.size(), "?").join(',') + ")",
                    params);
        while (c.Next()) out << c.Text(0);
    }
    // The same category can come back from several chunks, so repeats are removed at the end.
    out.removeDuplicates();
    return out;
}

std::optional<QString> TCatalogueStore::GenreName(const QVariant& genre) {
    const QVariant v =
        conn().ScalarValue("SELECT GENRE_STR FROM GENRE_TABLE WHERE N_GENRE = ?", {genre});
    // An invalid value from ScalarValue gives nullopt.
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

// For each listed record, change receives the column's current text and returns either the new
// text or nullopt to leave that record as it is. Records that do not exist are skipped.
void TCatalogueStore::RewriteColumn(
    const QString& column, const QList<qint64>& numbers,
    const std::function<std::optional<QString>(const QString&)>& change) {
    TDbConnection& c = conn();
    const QString name = checkedColumn(column);
    // The stamp is the one every post of a record sets.
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    try {
        // The rows' own table: the view's triggers would unpack every long text of each row.
        const QString update =
            "UPDATE " + dm_.MainRowsTable() + " SET " + name + " = ?, LU_DATE = ? WHERE N = ?";
        c.BeginTransaction();
        // Read in chunks that stay below the engine's limit of bound values.
        constexpr int kChunk = 500;
        for (qsizetype from = 0; from < numbers.size(); from += kChunk) {
            const QList<qint64> part = numbers.mid(from, kChunk);
            QVariantList params;
            for (qint64 n : part) params << n;
            QStringList marks(part.size(), "?");
            // The rows come back in the engine's order, and some numbers may have no row, so each
            // text is looked up by its number.
            QHash<qint64, QString> textOf;
            TDbCursor rows(
                c, "SELECT N, " + name + " FROM MAIN_TABLE WHERE N IN (" + marks.join(',') + ")",
                params);
            while (rows.Next()) textOf.insert(rows.Int(0), rows.Text(1));
            for (qint64 number : part) {
                const auto found = textOf.constFind(number);
                if (found == textOf.cend()) continue;  // no such record
                const std::optional<QString> text = change(*found);
                if (!text) continue;
                try {
                    c.ExecuteCached(update, {*text, now, number});
                } catch (const EDbError& e) {
                    // On a file catalogue a failed row is logged and the rest continue, then the
                    // whole call commits without it.
                    qCWarning(lcCatalogue)
                        << name << "of record" << number << "not stored:" << e.text();
                    // On a server a failed statement ends the transaction: what follows
                    // would reconnect and commit row by row.
                    if (c.IsServer()) throw;
                }
            }
        }
        c.Commit();
    } catch (const EDbError&) {
        // The transaction is undone and the main table moved to its first row before the error
        // goes on. The successful path also moves it there afterwards.
        c.Rollback();
        dm_.MainTable.First();
        throw;
    }
    dm_.MainTable.First();
}

QList<TTagRow> TCatalogueStore::Tags() {
    TDbTable& t = dm_.TagsTable;
    QList<TTagRow> items;
    try {
        // Close then Open makes the table see the current rows.
        t.Close();
        t.Open();
        // One statement in table order: walking the table row by row asks per column.
        TDbCursor rows(
            conn(), "SELECT TAG_NAME, TAG_DESCRIPTION, IMAGE_INDEX FROM TAGS_TABLE ORDER BY rowid");
        while (rows.Next())
            items.append({rows.Text(0), rows.Text(1), static_cast<int>(rows.Int(2))});
    } catch (const EDbError&) {
        // The tags table is closed whether the read succeeds or fails.
        t.Close();
        throw;
    }
    t.Close();
    return items;
}

void TCatalogueStore::SaveTag(const TTagRow& tag) {
    TDbTable& t = dm_.TagsTable;
    try {
        t.Close();
        t.Open();
        // An existing tag of the same name is overwritten; otherwise a new row is appended.
        if (t.Locate("TAG_NAME", tag.name))
            t.Edit();
        else
            t.Append();
        t.FieldByName("TAG_NAME").SetAsString(tag.name);
        t.FieldByName("TAG_DESCRIPTION").SetAsString(tag.description);
        t.FieldByName("IMAGE_INDEX").SetAsInteger(tag.image);
        t.Post();
    } catch (const EDbError&) {
        // Cancel runs only when an edit or append is pending, so a failed Open does not lead to a
        // second error.
        if (t.Active() && t.State() != DataSetState::Browse) t.Cancel();
        throw;
    }
}

bool TCatalogueStore::DeleteTag(const QString& name) {
    TDbTable& t = dm_.TagsTable;
    // Reopened so that a tag added since the last open can be found.
    t.Close();
    t.Open();
    if (!t.Locate("TAG_NAME", name)) return false;
    t.Delete();
    return true;
}

QList<TAliasRow> TCatalogueStore::Aliases() {
    TDbTable& t = dm_.AliasTable;
    // Reopened: rows others added since are seen.
    t.Close();
    t.Open();
    QList<TAliasRow> out;
    // ALIAS_SUBDIRS is read as a boolean; the other fields, the number included, are read as
    // strings.
    for (t.First(); !t.Eof(); t.Next()) {
        TAliasRow a;
        a.number = t.FieldByName("N_ALIAS").AsString();
        a.name = t.FieldByName("ALIAS_NAME").AsString();
        a.path = t.FieldByName("ALIAS_PATH").AsString();
        a.mask = t.FieldByName("ALIAS_MASK").AsString();
        a.subfolders = t.FieldByName("ALIAS_SUBDIRS").AsBoolean();
        out << a;
    }
    return out;
}

bool TCatalogueStore::SaveAlias(const TAliasRow& a) {
    TDbTable& t = dm_.AliasTable;
    if (!t.Active() && !dm_.ReopenCatalogueTables()) throw EDbError("The aliases cannot be read");
    try {
        // An empty number appends a new alias. A number that no row carries returns false and
        // changes nothing.
        if (!a.number.isEmpty()) {
            if (!t.Locate("N_ALIAS", a.number)) return false;
            t.Edit();
        } else {
            t.Append();
        }
        t.FieldByName("ALIAS_NAME").SetAsString(a.name);
        t.FieldByName("ALIAS_PATH").SetAsString(a.path);
        t.FieldByName("ALIAS_MASK").SetAsString(a.mask);
        t.FieldByName("ALIAS_SUBDIRS").SetAsBoolean(a.subfolders);
        t.Post();
        return true;
    } catch (const EDbError&) {
        try {
            t.Cancel();
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "cancelling an alias edit failed:" << e.text();
        }
        throw;
    }
}

bool TCatalogueStore::RemoveAlias(const QString& number) {
    TDbTable& t = dm_.AliasTable;
    if (!t.Active() && !dm_.ReopenCatalogueTables()) throw EDbError("The aliases cannot be read");
    // A number that no row carries returns false; nothing is deleted.
    if (!t.Locate("N_ALIAS", number)) return false;
    t.Delete();
    return true;
}

QList<QPair<QString, QString>> TCatalogueStore::EngineFacts() {
    QList<QPair<QString, QString>> v;
    TDbConnection& c = conn();
    if (c.IsServer()) {
        // The server's engine and version; the file's facts do not apply.
        for (const auto& p : c.Properties())
            if (p.first == "Engine") v << p;
        return v;
    }
    // Each fact is read on its own, so a failing query is only logged and a NULL result is left
    // out; the other facts are still listed.
    const auto fact = [&](const QString& label, const QString& sql) {
        try {
            const QVariant value = c.ScalarValue(sql);
            if (!value.isNull()) v << qMakePair(label, value.toString());
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "reading" << label << "failed:" << e.text();
        }
    };
    fact("Engine version", "SELECT 'SQLite ' || sqlite_version()");
    fact("SQLCipher version", "PRAGMA cipher_version");
    fact("Page size", "PRAGMA page_size");
    fact("Page count", "PRAGMA page_count");
    fact("Journal mode", "PRAGMA journal_mode");
    v << qMakePair(QString("Encryption"),
                   QString(c.Property(TDbConnection::kPassword).isEmpty() ? "off" : "on"));
    try {
        const int layoutVersion = c.ScalarValue("PRAGMA user_version").toInt();
        v << qMakePair(QString("Storage layout"), QString(layoutVersion == layout::kNarrowRows
                                                              ? "narrow rows (long texts apart)"
                                                              : "wide rows"));
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "reading the storage layout failed:" << e.text();
    }
    return v;
}

TCatalogueStore::Transaction::Transaction(TCatalogueStore& store)
    : store_(store), conn_(store.conn()), name_("pm_store_" + QString::number(store.depth_ + 1)) {
    conn_.ExecuteCached("SAVEPOINT " + name_, {});
    ++store_.depth_;
}

TCatalogueStore::Transaction::~Transaction() {
    // A transaction that was neither committed nor rolled back is rolled back here. Errors are
    // only logged, since a destructor must not throw.
    if (!open_) return;
    try {
        Rollback();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "a transaction ended without its writes:" << e.text();
    }
}

void TCatalogueStore::Transaction::Commit() {
    if (!open_) throw EDbError("The transaction has ended");
    try {
        // In SQLite, releasing the outermost savepoint commits, while releasing a nested one
        // merges its writes into the enclosing one.
        conn_.ExecuteCached("RELEASE " + name_, {});
        open_ = false;
        --store_.depth_;
    } catch (const EDbError&) {
        // A failed release is followed by a rollback, and then the release error is rethrown.
        try {
            Rollback();
        } catch (const EDbError&) {
            // The commit's failure is the one to report.
        }
        throw;
    }
}

void TCatalogueStore::Transaction::Rollback() {
    if (!open_) return;
    // The transaction is marked ended before any statement runs, so even a failed rollback leaves
    // open_ and depth_ consistent. ROLLBACK TO keeps the savepoint, so RELEASE must follow to
    // remove it.
    open_ = false;
    --store_.depth_;
    try {
        conn_.ExecuteCached("ROLLBACK TO " + name_, {});
        conn_.ExecuteCached("RELEASE " + name_, {});
    } catch (const EDbError&) {
        // The connection's transaction is broken (a lost connection): none of it stays.
        conn_.Rollback();
        throw;
    }
}

}  // namespace pellmora
