// Fields, data sets, tables and queries of the catalogue engine.
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <algorithm>

#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"
#include "catalogue/StorageLayout.h"

namespace pellmora {

// ---------------------------------------------------------------- fields

QString TDbField::FieldName() const { return ds_->columns_.value(index_); }

// Goes through the data set's virtual value(). TDbTable reads lazily from the current row, and
// TDbQuery reads from the rows it already holds.
QVariant TDbField::Value() const { return ds_->value(index_); }

// Null becomes a null QString. A byte array is decoded as UTF-8 rather than by QVariant's own
// conversion.
QString TDbField::AsString() const {
    const QVariant v = Value();
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Null reads as 0, integers pass through, and doubles are truncated toward zero, so 2.9 gives 2
// and -2.9 gives -2. Anything else must be text holding a whole number after trimming: " 42 "
// gives 42, while "4.5" or "abc" throws EDbError.
qint64 TDbField::AsLargeInt() const {
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) return static_cast<qint64>(v.toDouble());
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) throw EDbError(QString("'%1' is not a valid integer value").arg(v.toString()));
    return n;
}

// For example, 3000000000 passes AsLargeInt but is above INT_MAX and throws; a null field gives 0.
int TDbField::AsInteger() const {
    const qint64 n = AsLargeInt();
    if (n < INT_MIN || n > INT_MAX) throw EDbError(QString("'%1' is out of range").arg(n));
    return static_cast<int>(n);
}

// Numbers are true when nonzero. Text is true for "true", "yes" or anything that converts as a
// whole to a nonzero integer, so "2" is true while "0", "no", "5abc" and null are false.
bool TDbField::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return sameName(s, "true") || sameName(s, "yes") || (s.toLongLong() != 0);
}

// Tries the catalogue's "yyyy-MM-dd HH:mm:ss" form, then ISO 8601, then a bare date at midnight.
// Text that none of them accept, like empty text, gives an invalid QDateTime.
QDateTime TDbField::AsDateTime() const {
    const QString s = AsString().trimmed();
    if (s.isEmpty()) return QDateTime();
    QDateTime dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime(QDate::fromString(s, "yyyy-MM-dd"), QTime(0, 0));
    return dt;
}

// Text comes back as its UTF-8 bytes, so BLOB and TEXT columns read the same way.
QByteArray TDbField::AsBlob() const {
    const QVariant v = Value();
    if (v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

// Goes through the virtual setValue: the base class throws, and TDbTable accepts the value only in
// Edit or Insert state.
void TDbField::SetValue(const QVariant& v) const { ds_->setValue(index_, v); }

// An invalid QDateTime writes NULL rather than empty text.
void TDbField::SetAsDateTime(const QDateTime& v) const {
    SetValue(v.isValid() ? QVariant(dateText(v)) : QVariant());
}

// ---------------------------------------------------------------- data sets

TDbDataSet::TDbDataSet(TDbConnection& conn) : conn_(conn) { conn_.attach(this); }

// Undoes the attach made in the constructor.
TDbDataSet::~TDbDataSet() { conn_.detach(this); }

// Linear search; the first name that sameName matches wins, and -1 means no such column. A closed
// set answers from the columns of its last Open.
int TDbDataSet::FieldIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (sameName(columns_[i], name)) return i;
    return -1;
}

// Unlike FieldIndex, this requires an open data set and throws for an unknown name. The returned
// field keeps the data set and index, so each read sees the current row.
TDbField TDbDataSet::FieldByName(const QString& name) {
    requireActive();
    const int i = FieldIndex(name);
    if (i < 0) throw EDbError(QString("Field '%1' not found").arg(name));
    return TDbField(this, i);
}

// The base class is read-only; only a subclass that overrides this can take edits.
void TDbDataSet::setValue(int, const QVariant&) {
    throw EDbError("Cannot modify a read-only dataset");
}

void TDbDataSet::requireActive() const {
    if (!Active()) throw EDbError("Operation is not allowed when the object is closed.");
}

// ---------------------------------------------------------------- table

TDbTable::TDbTable(TDbConnection& conn, const QString& tableName, bool readOnly)
    : TDbDataSet(conn), table_(tableName), readOnly_(readOnly) {}

TDbTable::~TDbTable() = default;

QString TDbTable::quoted(const QString& name) const { return sqlQuoteName(name); }

namespace {

// Names and default expressions of a table's columns.
void tableInfo(TDbConnection& conn, const QString& quotedName, QStringList& names,
               QStringList* defaults = nullptr, QString* key = nullptr) {
    // table_info gives one row per column: index 1 is the name, 4 the default as SQL text, and 5
    // the column's place in the primary key, where 1 marks the first key column. The cached
    // statement is reset rather than finalized so the next call can reuse it.
    sqlite3_stmt* info =
        TDbConnectionInternals::Cached(conn, "PRAGMA table_info(" + quotedName + ")");
    while (sqlite3_step(info) == SQLITE_ROW) {
        names << ColumnValue(info, 1).toString();
        if (defaults) *defaults << ColumnValue(info, 4).toString();
        if (key && sqlite3_column_int(info, 5) == 1) *key = names.last();
    }
    sqlite3_reset(info);
}

// Looks the name up in sqlite_master by type, ignoring case, which tells a view apart from a
// table.
bool isTable(TDbConnection& conn, const QString& name, const char* type) {
    sqlite3_stmt* s = TDbConnectionInternals::Cached(
        conn, "SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ? COLLATE NOCASE");
    BindValues(s, {QString(type), name});
    const bool found = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
    sqlite3_reset(s);
    return found;
}

// Null on a file connection; every branch below that asks server() then takes the file path.
TPgBackend* server(const TDbConnection& c) { return TDbConnectionInternals::Server(c); }

// The first column of a statement's first row, if it has one; kept prepared.
std::optional<QVariant> serverFirst(TPgBackend* pg, const QString& sql,
                                    const QVariantList& params) {
    // nullopt only when there is no row. A row whose first column is NULL gives a present but null
    // QVariant.
    const PgRows r = pg->Run(sql, params, true);
    if (r.rows.isEmpty()) return std::nullopt;
    return r.rows[0].value(0);
}

}  // namespace

// Starts from the plain layout, with rows read straight from table_. It switches to the split
// layout only when table_ is a view, both the rows and texts tables exist, and the rows table has
// a primary-key column; any missing piece leaves it plain.
void TDbTable::findLayout() {
    rowsTable_ = quoted(table_);
    textTable_.clear();
    keyColumn_.clear();
    serverKey_.clear();
    versioned_ = false;
    // A server keeps long texts apart by itself: its tables are never split.
    if (server(conn_)) return;
    const QString rows = table_ + layout::kRowsSuffix;
    const QString text = table_ + layout::kTextSuffix;
    if (!isTable(conn_, table_, "view") || !isTable(conn_, rows, "table") ||
        !isTable(conn_, text, "table"))
        return;
    QStringList names;
    QString key;
    tableInfo(conn_, quoted(rows), names, nullptr, &key);
    if (key.isEmpty()) return;
    rowsTable_ = quoted(rows);
    textTable_ = quoted(text);
    keyColumn_ = key;
}

// Does nothing on an active table, so columns and layout are reread only after a Close.
void TDbTable::Open() {
    if (Active()) return;
    if (!conn_.Connected()) throw EDbError("Operation is not allowed when the object is closed.");
    columns_.clear();
    defaults_.clear();
    inText_.clear();
    findLayout();
    // The server reports columns, defaults, key and whether rows carry a version. A table without
    // a key is refused, because rows are ordered, walked and found by that key.
    if (TPgBackend* pg = server(conn_)) {
        QString key;
        pg->Columns(table_, columns_, &defaults_, &key, &versioned_);
        if (!columns_.isEmpty() && key.isEmpty())
            throw EDbError(QString("The table '%1' has no key to walk its rows by.").arg(table_));
        serverKey_ = quoted(key);
    } else {
        tableInfo(conn_, quoted(table_), columns_, &defaults_);
    }
    if (columns_.isEmpty()) throw EDbError(QString("The table '%1' does not exist.").arg(table_));
    // For a split table, each view column is matched by name against the rows table. A match takes
    // that table's default; a column found only in the texts table is flagged in inText_ and gets
    // no default.
    if (!textTable_.isEmpty()) {
        // A view has no defaults: a new row takes those of the table it goes into.
        QStringList rowNames, rowDefaults, textNames;
        tableInfo(conn_, rowsTable_, rowNames, &rowDefaults);
        tableInfo(conn_, textTable_, textNames);
        for (int i = 0; i < columns_.size(); ++i) {
            const int r = static_cast<int>(rowNames.indexOf(columns_[i]));
            defaults_[i] = r >= 0 ? rowDefaults[r] : QString();
            inText_ << (r < 0 && textNames.contains(columns_[i]));
        }
    }
    // Quoted names and the statement cache are rebuilt on every Open, since a reopened table may
    // have different columns.
    quotedColumns_.clear();
    for (const QString& c : std::as_const(columns_)) quotedColumns_ << quoted(c);
    statements_.clear();
    state_ = DataSetState::Browse;
    changes_.clear();
    // Leaves the table on its lowest row, or at EOF when it is empty.
    First();
}

// Columns and layout are kept; only the row state is cleared, and Open rebuilds the rest.
void TDbTable::Close() {
    state_ = DataSetState::Inactive;
    eof_ = true;
    changes_.clear();
    cache_.clear();
    cached_.clear();
}

// Rows are walked by ascending rowid, or by the key on a server, and each step asks for the
// smallest value above the current one. With rows 3, 7 and 9, after 7 comes 9 and after 9 nothing,
// which moveTo turns into EOF. With no starting row, the first row is returned.
std::optional<qint64> TDbTable::rowAfter(std::optional<qint64> rowid) {
    if (TPgBackend* pg = server(conn_)) {
        const QString head = "SELECT " + serverKey_ + " FROM " + rowsTable_;
        const QString tail = " ORDER BY " + serverKey_ + " LIMIT 1";
        const auto v =
            rowid ? serverFirst(pg, head + " WHERE " + serverKey_ + " > ?" + tail, {*rowid})
                  : serverFirst(pg, head + tail, {});
        if (!v) return std::nullopt;
        return v->toLongLong();
    }
    sqlite3_stmt* s;
    if (rowid) {
        s = TDbConnectionInternals::Cached(
            conn_, "SELECT rowid FROM " + rowsTable_ + " WHERE rowid > ? ORDER BY rowid LIMIT 1");
        sqlite3_bind_int64(s, 1, *rowid);
    } else {
        s = TDbConnectionInternals::Cached(
            conn_, "SELECT rowid FROM " + rowsTable_ + " ORDER BY rowid LIMIT 1");
    }
    const int rc = sqlite3_step(s);
    std::optional<qint64> out;
    if (rc == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    // The statement is reset before Fail, so it stays reusable even when an engine error is
    // reported.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn_.Fail(table_);
    return out;
}

// Each move empties the per-column cache, sized to the column count, so value() fetches the new
// row's columns on demand. rowid_ is 0 at EOF.
void TDbTable::moveTo(std::optional<qint64> rowid) {
    eof_ = !rowid.has_value();
    rowid_ = rowid.value_or(0);
    cache_.fill(QVariant(), columns_.size());
    cached_.fill(false, columns_.size());
}

// Guards operations that would lose a pending edit; First and Next cancel such an edit instead.
void TDbTable::requireBrowse(const char* what) const {
    requireActive();
    if (state_ != DataSetState::Browse)
        throw EDbError(QString("%1 is not allowed while a row is being edited").arg(what));
}

// A pending edit or insert is dropped without being posted.
void TDbTable::First() {
    requireActive();
    if (state_ != DataSetState::Browse) Cancel();
    moveTo(rowAfter(std::nullopt));
}

void TDbTable::Next() {
    requireActive();
    if (state_ != DataSetState::Browse) Cancel();
    if (eof_) return;
    moveTo(rowAfter(rowid_));
}

bool TDbTable::Locate(const QString& column, const QString& text) {
    requireBrowse("Locate");
    if (FieldIndex(column) < 0) throw EDbError(QString("Field '%1' not found").arg(column));
    // On a server, the key's index is used only when text parses as an integer and the column is
    // the key; otherwise the column is cast to text. For example, with key N, Locate("N", "42")
    // binds 42, while Locate("N", "4x") compares N::text with '4x'.
    if (TPgBackend* pg = server(conn_)) {
        // The key by its index; another column compared as text, as the file engine
        // compares a text with a number column.
        bool number = false;
        const qint64 n = text.toLongLong(&number);
        const bool byKey = number && quoted(column.toUpper()) == serverKey_;
        const auto v =
            serverFirst(pg,
                        "SELECT " + serverKey_ + " FROM " + quoted(table_) + " WHERE " +
                            quoted(column) + (byKey ? QString(" = ?") : QString("::text = ?")) +
                            " ORDER BY " + serverKey_ + " LIMIT 1",
                        {byKey ? QVariant(n) : QVariant(text)});
        if (!v) return false;
        moveTo(v->toLongLong());
        return true;
    }
    // A split table is searched through its view, whose rows are numbered by the key.
    const QString key = textTable_.isEmpty() ? QString("rowid") : quoted(keyColumn_);
    sqlite3_stmt* s = TDbConnectionInternals::Cached(
        conn_, "SELECT " + key + " FROM " + quoted(table_) + " WHERE " + quoted(column) +
                   " = ? ORDER BY " + key + " LIMIT 1");
    BindValues(s, {text});
    const int rc = sqlite3_step(s);
    std::optional<qint64> found;
    if (rc == SQLITE_ROW) found = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn_.Fail(table_);
    if (!found) return false;
    moveTo(found);
    return true;
}

// Answers in this order: a pending change; then, in Insert state, the column default; then the
// current row's cached or fetched value. A row that no longer exists reads as null rather than
// throwing.
QVariant TDbTable::value(int index) {
    requireActive();
    if (index < 0 || index >= columns_.size()) throw EDbError("Field index out of range");
    if (changes_.contains(index)) return changes_.value(index);
    if (state_ == DataSetState::Insert) {
        const QString def = defaults_.value(index);
        // The default is SQL text from the schema, so it is evaluated again on each read of an
        // unset column.
        return def.isEmpty() ? QVariant() : conn_.ScalarValue("SELECT " + def);
    }
    if (eof_) throw EDbError("Either BOF or EOF is True, or the current record has been deleted.");
    if (!cached_[index] && server(conn_) && quotedColumns_[index] == serverKey_) {
        // The row's key is the number the table stands on: no round trip for it.
        cache_[index] = QVariant(rowid_);
        cached_[index] = true;
    }
    if (!cached_[index] && server(conn_)) {
        cache_[index] = serverFirst(server(conn_),
                                    "SELECT " + quotedColumns_[index] + " FROM " + rowsTable_ +
                                        " WHERE " + serverKey_ + " = ?",
                                    {rowid_})
                            .value_or(QVariant());
        cached_[index] = true;
    }
    if (!cached_[index]) {
        // A split text column is read through the unpack function from the texts table by key;
        // every other column is read from the rows table by rowid.
        const bool text = !inText_.isEmpty() && inText_[index];
        sqlite3_stmt* s = TDbConnectionInternals::Cached(
            conn_,
            text ? QString("SELECT %1(%2) FROM %3 WHERE %4 = ?")
                       .arg(layout::kUnpackFunction, quotedColumns_[index], textTable_,
                            quoted(keyColumn_))
                 : "SELECT " + quotedColumns_[index] + " FROM " + rowsTable_ + " WHERE rowid = ?");
        sqlite3_bind_int64(s, 1, rowid_);
        const int rc = sqlite3_step(s);
        cache_[index] = rc == SQLITE_ROW ? ColumnValue(s, 0) : QVariant();
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn_.Fail(table_);
        cached_[index] = true;
    }
    return cache_[index];
}

// Changes are only recorded here; nothing reaches the engine until Post.
void TDbTable::setValue(int index, const QVariant& v) {
    requireActive();
    if (state_ == DataSetState::Browse) throw EDbError("Dataset not in edit or insert mode");
    changes_.insert(index, v);
}

// Remembers the current row so Cancel can return to it. Until Post, the new row exists only as
// changes_.
void TDbTable::Append() {
    requireBrowse("Append");
    if (readOnly_) throw EDbError("Cannot modify a read-only dataset");
    hadRowBeforeInsert_ = !eof_;
    beforeInsert_ = rowid_;
    changes_.clear();
    state_ = DataSetState::Insert;
}

// Calling Edit while already editing or inserting keeps the pending changes.
void TDbTable::Edit() {
    requireActive();
    if (state_ != DataSetState::Browse) return;
    if (readOnly_) throw EDbError("Cannot modify a read-only dataset");
    if (eof_) throw EDbError("Either BOF or EOF is True, or the current record has been deleted.");
    changes_.clear();
    state_ = DataSetState::Edit;
}

// BeforePost runs first, so the values it sets are part of the statement built below.
void TDbTable::Post() {
    requireActive();
    if (state_ == DataSetState::Browse) return;
    if (BeforePost) BeforePost(*this);
    // Changed columns in the table's order; the last item tells inserts from updates.
    QList<int> key = changes_.keys();
    std::sort(key.begin(), key.end());
    QVariantList vals;
    vals.reserve(key.size() + 1);
    for (int c : std::as_const(key)) vals << changes_.value(c);
    const bool insert = state_ == DataSetState::Insert;
    if (!textTable_.isEmpty()) {
        postSplit(key, vals, insert);
        return;
    }
    // Statements are cached by the sorted changed columns plus a sentinel, -1 for an insert and -2
    // for an update, so the two never share an entry. The cache is emptied once it holds more than
    // 64.
    key << (insert ? -1 : -2);
    auto sql = statements_.constFind(key);
    if (sql == statements_.constEnd()) {
        if (statements_.size() > 64) statements_.clear();
        QStringList cols;
        for (int i = 0; i + 1 < key.size(); ++i) cols << quotedColumns_[key[i]];
        QString text;
        if (insert && cols.isEmpty()) {
            text = "INSERT INTO " + quoted(table_) + " DEFAULT VALUES";
        } else if (insert) {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << "?";
            text = "INSERT INTO " + quoted(table_) + " (" + cols.join(", ") + ") VALUES (" +
                   marks.join(", ") + ")";
        } else if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString& c : cols) sets << c + " = ?";
            text = "UPDATE " + quoted(table_) + " SET " + sets.join(", ") + " WHERE rowid = ?";
        }
        sql = statements_.insert(key, text);
    }
    if (TPgBackend* pg = server(conn_)) {
        postServer(pg, *sql, vals, insert);
        return;
    }
    if (insert) {
        TDbConnectionInternals::ExecuteCached(conn_, *sql, vals);
        // The new rowid is read from the connection right after the INSERT, so the table then
        // stands on the inserted row.
        const qint64 id = sqlite3_last_insert_rowid(TDbConnectionInternals::Handle(conn_));
        state_ = DataSetState::Browse;
        changes_.clear();
        moveTo(id);
        return;
    }
    // An edit that changed nothing built an empty statement and returns to Browse without touching
    // the engine.
    if (!sql->isEmpty()) {
        vals << rowid_;
        TDbConnectionInternals::ExecuteCached(conn_, *sql, vals);
        // Zero changed rows throws, and the table stays in Edit with its changes, leaving Cancel
        // to the caller.
        if (sqlite3_changes(TDbConnectionInternals::Handle(conn_)) == 0)
            throw EDbError(
                "Row cannot be located for updating. Some values may have been changed "
                "since it was last read.");
    }
    state_ = DataSetState::Browse;
    changes_.clear();
    moveTo(rowid_);
}

void TDbTable::postServer(TPgBackend* pg, QString sql, QVariantList vals, bool insert) {
    qint64 id = rowid_;
    // The file-style statement is reused by swapping its rowid test for the server key.
    sql.replace(" WHERE rowid = ?", " WHERE " + serverKey_ + " = ?");
    // A refused row must not end the caller's transaction, as it does not in a file.
    const bool guarded = pg->InTransaction();
    if (guarded) pg->Run("SAVEPOINT pm_post", {}, true);
    try {
        if (insert) {
            // RETURNING gives the key the server assigned, which becomes the new current row.
            const PgRows r = pg->Run(sql + " RETURNING " + serverKey_, vals, true);
            id = r.rows.value(0).value(0).toLongLong();
            const int keyIndex = FieldIndex(serverKey_.mid(1, serverKey_.size() - 2));
            // FollowKeys is called only when the insert set the key column explicitly.
            if (keyIndex >= 0 && changes_.contains(keyIndex)) pg->FollowKeys(table_);
        } else if (!sql.isEmpty()) {
            vals << rowid_;
            // Test and write in one statement: no other client can come in between.
            if (postOver_) {
                // With postOver_ set, the update matches only while the row's kRowVersion still
                // equals it, and zero changed rows becomes the error from notUpdated.
                sql += QString(" AND %1 = ?").arg(TPgBackend::kRowVersion);
                vals << *postOver_;
            }
            if (pg->Run(sql, vals, true).changed == 0) throw notUpdated(pg);
        }
        if (guarded) pg->Run("RELEASE pm_post", {}, true);
    } catch (const EDbError&) {
        if (guarded) {
            try {
                pg->Run("ROLLBACK TO pm_post", {}, true);
                pg->Run("RELEASE pm_post", {}, true);
            } catch (const EDbError&) {
                pg->Rollback();  // the connection went: nothing of the transaction is left
            }
        }
        // After a failure the table stays in Edit or Insert with its changes.
        throw;
    }
    state_ = DataSetState::Browse;
    changes_.clear();
    moveTo(id);
}

// Shares statements_ with Post. The split path uses sentinels -3 to -6, so its keys never equal
// Post's keys ending in -1 or -2. make runs only on a miss.
const QString& TDbTable::statement(const QList<int>& key, const std::function<QString()>& make) {
    auto sql = statements_.constFind(key);
    if (sql == statements_.constEnd()) {
        if (statements_.size() > 64) statements_.clear();
        sql = statements_.insert(key, make());
    }
    return *sql;
}

// The row's columns go to the rows table, its long texts packed to the texts
// table, both or neither.
void TDbTable::postSplit(const QList<int>& changed, QVariantList values, bool insert) {
    QList<int> rowCols, textCols;
    QVariantList rowVals, textVals;
    // anyText records whether any text value is non-null, so an insert whose texts are all null
    // writes no texts row.
    bool anyText = false;
    for (int i = 0; i < changed.size(); ++i) {
        if (inText_[changed[i]]) {
            textCols << changed[i];
            textVals << values[i];
            anyText = anyText || !values[i].isNull();
        } else {
            rowCols << changed[i];
            rowVals << values[i];
        }
    }
    const QString key = quoted(keyColumn_);
    const auto names = [this](const QList<int>& cols, const QString& suffix) {
        QStringList out;
        for (int c : cols) out << quotedColumns_[c] + suffix;
        return out;
    };
    sqlite3* db = TDbConnectionInternals::Handle(conn_);
    // Outside a transaction the savepoint is the transaction, and its release the commit.
    const bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    TDbConnectionInternals::ExecuteCached(conn_, "SAVEPOINT pm_post", {});
    qint64 id = rowid_;
    try {
        if (insert) {
            const QString& sql = statement(rowCols + QList<int>{-3}, [&] {
                if (rowCols.isEmpty()) return "INSERT INTO " + rowsTable_ + " DEFAULT VALUES";
                return "INSERT INTO " + rowsTable_ + " (" + names(rowCols, "").join(", ") +
                       ") VALUES (" + QStringList(rowCols.size(), "?").join(", ") + ")";
            });
            TDbConnectionInternals::ExecuteCached(conn_, sql, rowVals);
            // The rows table's new rowid is the key that ties the texts row to it.
            id = sqlite3_last_insert_rowid(db);
            if (anyText) {
                const QString& text = statement(textCols + QList<int>{-4}, [&] {
                    return "INSERT INTO " + textTable_ + " (" + key + ", " +
                           names(textCols, "").join(", ") + ") VALUES (?" +
                           QString(", %1(?)").arg(layout::kPackFunction).repeated(textCols.size()) +
                           ")";
                });
                TDbConnectionInternals::ExecuteCached(conn_, text, QVariantList{id} + textVals);
            }
        } else {
            const int keyIndex = FieldIndex(keyColumn_);
            if (!rowCols.isEmpty()) {
                const QString& sql = statement(rowCols + QList<int>{-5}, [&] {
                    return "UPDATE " + rowsTable_ + " SET " + names(rowCols, " = ?").join(", ") +
                           " WHERE rowid = ?";
                });
                TDbConnectionInternals::ExecuteCached(conn_, sql, rowVals + QVariantList{rowid_});
            } else {
                // When only text columns changed, a no-op UPDATE still proves the row exists, so
                // the check below covers both branches.
                TDbConnectionInternals::ExecuteCached(
                    conn_, "UPDATE " + rowsTable_ + " SET rowid = rowid WHERE rowid = ?", {rowid_});
            }
            if (sqlite3_changes(db) == 0)
                throw EDbError(
                    "Row cannot be located for updating. Some values may have been changed "
                    "since it was last read.");
            if (rowCols.contains(keyIndex)) {
                // A renumbered row keeps its texts.
                id = changes_.value(keyIndex).toLongLong();
                TDbConnectionInternals::ExecuteCached(
                    conn_, "UPDATE " + textTable_ + " SET " + key + " = ? WHERE " + key + " = ?",
                    {id, rowid_});
            }
            if (!textCols.isEmpty()) {
                // INSERT OR IGNORE creates the texts row that an insert with no text skipped; the
                // UPDATE then fills it under id, which is the new key if the row was renumbered
                // above.
                TDbConnectionInternals::ExecuteCached(
                    conn_, "INSERT OR IGNORE INTO " + textTable_ + " (" + key + ") VALUES (?)",
                    {id});
                const QString& sql = statement(textCols + QList<int>{-6}, [&] {
                    return "UPDATE " + textTable_ + " SET " +
                           names(textCols, QString(" = %1(?)").arg(layout::kPackFunction))
                               .join(", ") +
                           " WHERE " + key + " = ?";
                });
                TDbConnectionInternals::ExecuteCached(conn_, sql, textVals + QVariantList{id});
            }
        }
        TDbConnectionInternals::ExecuteCached(conn_, "RELEASE pm_post", {});
    } catch (const EDbError&) {
        // Neither table keeps a part of the row. A refused commit leaves the transaction
        // open; ending it in full keeps later writes from piling up in it uncommitted.
        if (ownTransaction) {
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(db, "ROLLBACK TO pm_post", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "RELEASE pm_post", nullptr, nullptr, nullptr);
        }
        throw;
    }
    state_ = DataSetState::Browse;
    changes_.clear();
    moveTo(insert ? id : rowid_);
}

// After an insert, Cancel returns to the row that was current before Append, or to the first row
// when Append started at EOF. After an edit it stays on the same row with its cache intact.
void TDbTable::Cancel() {
    requireActive();
    const DataSetState was = state_;
    state_ = DataSetState::Browse;
    changes_.clear();
    if (was == DataSetState::Insert)
        moveTo(hadRowBeforeInsert_ ? std::optional<qint64>(beforeInsert_) : rowAfter(std::nullopt));
}

void TDbTable::Delete() {
    requireBrowse("Delete");
    if (readOnly_) throw EDbError("Cannot modify a read-only dataset");
    if (eof_) throw EDbError("Either BOF or EOF is True, or the current record has been deleted.");
    // The long texts of a split table's row go with it (a trigger of its table).
    conn_.Execute("DELETE FROM " + rowsTable_ + " WHERE " +
                      (serverKey_.isEmpty() ? QString("rowid") : serverKey_) + " = ?",
                  {rowid_});
    // Moves to the row after the deleted one, so repeated Delete calls walk forward and end at EOF
    // after the last row.
    moveTo(rowAfter(rowid_));
}

// Runs a fresh count of the rows table on every call.
qint64 TDbTable::RecordCount() {
    requireActive();
    return conn_.ScalarValue("SELECT count(*) FROM " + rowsTable_).toLongLong();
}

// ---------------------------------------------------------------- query

TDbQuery::TDbQuery(TDbConnection& conn, const QString& sql) : TDbDataSet(conn), SQL(sql) {}

TDbQuery::~TDbQuery() = default;

// All rows are read into rows_ at once with the current Params bound; on a server the backend
// returns columns and rows together.
void TDbQuery::Open() {
    if (Active()) return;
    if (TPgBackend* pg = server(conn_)) {
        PgRows r = pg->Run(SQL, Params);
        columns_ = r.columns;
        rows_ = std::move(r.rows);
        state_ = DataSetState::Browse;
        First();
        return;
    }
    sqlite3_stmt* stmt = TDbConnectionInternals::Prepare(conn_, SQL, Params);
    const int n = sqlite3_column_count(stmt);
    columns_.clear();
    for (int i = 0; i < n; ++i) columns_ << QString::fromUtf8(sqlite3_column_name(stmt, i));
    rows_.clear();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = ColumnValue(stmt, i);
        rows_.append(std::move(row));
    }
    sqlite3_finalize(stmt);
    // A step error drops whatever was read, and Fail is called after the statement is finalized.
    if (rc != SQLITE_DONE) {
        rows_.clear();
        conn_.Fail(QString());
    }
    state_ = DataSetState::Browse;
    First();
}

// Rows go but column names stay, so FieldIndex still answers on a closed query.
void TDbQuery::Close() {
    rows_.clear();
    state_ = DataSetState::Inactive;
    eof_ = true;
}

void TDbQuery::First() {
    requireActive();
    row_ = 0;
    eof_ = rows_.isEmpty();
}

// row_ may end one past the last row; value() checks eof_ before indexing.
void TDbQuery::Next() {
    requireActive();
    if (eof_) return;
    ++row_;
    eof_ = row_ >= rows_.size();
}

QVariant TDbQuery::value(int index) {
    requireActive();
    if (eof_) throw EDbError("Either BOF or EOF is True, or the current record has been deleted.");
    if (index < 0 || index >= columns_.size()) throw EDbError("Field index out of range");
    return rows_[row_][index];
}

// ---------------------------------------------------------------- cursor

namespace {

// The cursor's opaque statement is the engine's own.
sqlite3_stmt* raw(TDbCursor::Statement* s) { return reinterpret_cast<sqlite3_stmt*>(s); }

TPgBackend::Cursor* rows(TDbCursor::Statement* s) {
    return reinterpret_cast<TPgBackend::Cursor*>(s);
}

}  // namespace

// Unlike TDbQuery, the cursor streams: each Next steps one row and only the current row can be
// read. It owns its statement, which is finalized or deleted at the end of the rows or in the
// destructor, whichever comes first.
TDbCursor::TDbCursor(TDbConnection& conn, const QString& sql, const QVariantList& params)
    : conn_(conn), server_(server(conn) != nullptr) {
    if (server_)
        stmt_ = reinterpret_cast<Statement*>(new TPgBackend::Cursor(*server(conn), sql, params));
    else
        stmt_ = reinterpret_cast<Statement*>(TDbConnectionInternals::Prepare(conn, sql, params));
}

TDbCursor::~TDbCursor() {
    if (stmt_ && server_)
        delete rows(stmt_);
    else if (stmt_)
        sqlite3_finalize(raw(stmt_));
}

// After the last row stmt_ is null, so further Next calls return false and ColumnCount gives 0. On
// a file, an engine error is reported through Fail after finalizing.
bool TDbCursor::Next() {
    if (!stmt_) return false;
    if (server_) {
        if (rows(stmt_)->Next()) return true;
        delete rows(stmt_);
        stmt_ = nullptr;
        return false;
    }
    const int rc = sqlite3_step(raw(stmt_));
    if (rc == SQLITE_ROW) return true;
    sqlite3_finalize(raw(stmt_));
    stmt_ = nullptr;
    if (rc != SQLITE_DONE) conn_.Fail(QString());
    return false;
}

int TDbCursor::ColumnCount() const {
    if (server_) return stmt_ ? rows(stmt_)->ColumnCount() : 0;
    return stmt_ ? sqlite3_column_count(raw(stmt_)) : 0;
}

QString TDbCursor::ColumnName(int i) const {
    if (server_) return stmt_ ? rows(stmt_)->ColumnName(i) : QString();
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(raw(stmt_), i)) : QString();
}

// IsNull, Int, Text, Utf8 and Value read the current row, so they need a row from a Next that
// returned true.
bool TDbCursor::IsNull(int i) const {
    if (server_) return rows(stmt_)->IsNull(i);
    return sqlite3_column_type(raw(stmt_), i) == SQLITE_NULL;
}

qint64 TDbCursor::Int(int i) const {
    if (server_) {
        const std::string_view v = rows(stmt_)->Utf8(i);
        // As the file engine reads a text: the number it starts with.
        return QByteArray::fromRawData(v.data(), static_cast<qsizetype>(v.size())).toLongLong();
    }
    return sqlite3_column_int64(raw(stmt_), i);
}

QString TDbCursor::Text(int i) const {
    if (server_) {
        const std::string_view v = rows(stmt_)->Utf8(i);
        return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw(stmt_), i)),
                             sqlite3_column_bytes(raw(stmt_), i));
}

// A NULL column gives an empty view. On a file, the bytes belong to the statement until its next
// step.
std::string_view TDbCursor::Utf8(int i) const {
    if (server_) return rows(stmt_)->Utf8(i);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw(stmt_), i));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(raw(stmt_), i)))
                : std::string_view();
}

QVariant TDbCursor::Value(int i) const {
    if (server_) return rows(stmt_)->Value(i);
    return ColumnValue(raw(stmt_), i);
}

}  // namespace pellmora
