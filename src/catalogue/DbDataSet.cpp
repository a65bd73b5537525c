// Fields, data sets, tables and queries of the catalogue engine.
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <algorithm>

#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"

namespace pellmora {

// ---------------------------------------------------------------- fields

QString TDbField::FieldName() const { return ds_->columns_.value(index_); }

QVariant TDbField::Value() const { return ds_->value(index_); }

QString TDbField::AsString() const {
    const QVariant v = Value();
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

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

int TDbField::AsInteger() const {
    const qint64 n = AsLargeInt();
    if (n < INT_MIN || n > INT_MAX) throw EDbError(QString("'%1' is out of range").arg(n));
    return static_cast<int>(n);
}

bool TDbField::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return sameName(s, "true") || sameName(s, "yes") || (s.toLongLong() != 0);
}

QDateTime TDbField::AsDateTime() const {
    const QString s = AsString().trimmed();
    if (s.isEmpty()) return QDateTime();
    QDateTime dt = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime(QDate::fromString(s, "yyyy-MM-dd"), QTime(0, 0));
    return dt;
}

QByteArray TDbField::AsBlob() const {
    const QVariant v = Value();
    if (v.isNull()) return QByteArray();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

void TDbField::SetValue(const QVariant& v) const { ds_->setValue(index_, v); }

void TDbField::SetAsDateTime(const QDateTime& v) const {
    SetValue(v.isValid() ? QVariant(dateText(v)) : QVariant());
}

// ---------------------------------------------------------------- data sets

TDbDataSet::TDbDataSet(TDbConnection& conn) : conn_(conn) { conn_.attach(this); }

TDbDataSet::~TDbDataSet() { conn_.detach(this); }

int TDbDataSet::FieldIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (sameName(columns_[i], name)) return i;
    return -1;
}

TDbField TDbDataSet::FieldByName(const QString& name) {
    requireActive();
    const int i = FieldIndex(name);
    if (i < 0) throw EDbError(QString("Field '%1' not found").arg(name));
    return TDbField(this, i);
}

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

void TDbTable::Open() {
    if (Active()) return;
    if (!conn_.Connected()) throw EDbError("Operation is not allowed when the object is closed.");
    columns_.clear();
    defaults_.clear();
    sqlite3_stmt* info =
        TDbConnectionInternals::Cached(conn_, "PRAGMA table_info(" + quoted(table_) + ")");
    while (sqlite3_step(info) == SQLITE_ROW) {
        columns_ << ColumnValue(info, 1).toString();
        defaults_ << ColumnValue(info, 4).toString();
    }
    sqlite3_reset(info);
    if (columns_.isEmpty()) throw EDbError(QString("The table '%1' does not exist.").arg(table_));
    quotedColumns_.clear();
    for (const QString& c : std::as_const(columns_)) quotedColumns_ << quoted(c);
    statements_.clear();
    state_ = DataSetState::Browse;
    changes_.clear();
    First();
}

void TDbTable::Close() {
    state_ = DataSetState::Inactive;
    eof_ = true;
    changes_.clear();
    cache_.clear();
    cached_.clear();
}

std::optional<qint64> TDbTable::rowAfter(std::optional<qint64> rowid) {
    sqlite3_stmt* s;
    if (rowid) {
        s = TDbConnectionInternals::Cached(conn_, "SELECT rowid FROM " + quoted(table_) +
                                                      " WHERE rowid > ? ORDER BY rowid LIMIT 1");
        sqlite3_bind_int64(s, 1, *rowid);
    } else {
        s = TDbConnectionInternals::Cached(
            conn_, "SELECT rowid FROM " + quoted(table_) + " ORDER BY rowid LIMIT 1");
    }
    const int rc = sqlite3_step(s);
    std::optional<qint64> out;
    if (rc == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn_.Fail(table_);
    return out;
}

void TDbTable::moveTo(std::optional<qint64> rowid) {
    eof_ = !rowid.has_value();
    rowid_ = rowid.value_or(0);
    cache_.fill(QVariant(), columns_.size());
    cached_.fill(false, columns_.size());
}

void TDbTable::requireBrowse(const char* what) const {
    requireActive();
    if (state_ != DataSetState::Browse)
        throw EDbError(QString("%1 is not allowed while a row is being edited").arg(what));
}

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
    sqlite3_stmt* s =
        TDbConnectionInternals::Cached(conn_, "SELECT rowid FROM " + quoted(table_) + " WHERE " +
                                                  quoted(column) + " = ? ORDER BY rowid LIMIT 1");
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

QVariant TDbTable::value(int index) {
    requireActive();
    if (index < 0 || index >= columns_.size()) throw EDbError("Field index out of range");
    if (changes_.contains(index)) return changes_.value(index);
    if (state_ == DataSetState::Insert) {
        const QString def = defaults_.value(index);
        return def.isEmpty() ? QVariant() : conn_.ScalarValue("SELECT " + def);
    }
    if (eof_) throw EDbError("Either BOF or EOF is True, or the current record has been deleted.");
    if (!cached_[index]) {
        sqlite3_stmt* s =
            TDbConnectionInternals::Cached(conn_, "SELECT " + quoted(columns_[index]) + " FROM " +
                                                      quoted(table_) + " WHERE rowid = ?");
        sqlite3_bind_int64(s, 1, rowid_);
        const int rc = sqlite3_step(s);
        cache_[index] = rc == SQLITE_ROW ? ColumnValue(s, 0) : QVariant();
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) conn_.Fail(table_);
        cached_[index] = true;
    }
    return cache_[index];
}

void TDbTable::setValue(int index, const QVariant& v) {
    requireActive();
    if (state_ == DataSetState::Browse) throw EDbError("Dataset not in edit or insert mode");
    changes_.insert(index, v);
}

void TDbTable::Append() {
    requireBrowse("Append");
    if (readOnly_) throw EDbError("Cannot modify a read-only dataset");
    hadRowBeforeInsert_ = !eof_;
    beforeInsert_ = rowid_;
    changes_.clear();
    state_ = DataSetState::Insert;
}

void TDbTable::Edit() {
    requireActive();
    if (state_ != DataSetState::Browse) return;
    if (readOnly_) throw EDbError("Cannot modify a read-only dataset");
    if (eof_) throw EDbError("Either BOF or EOF is True, or the current record has been deleted.");
    changes_.clear();
    state_ = DataSetState::Edit;
}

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
    if (insert) {
        TDbConnectionInternals::ExecuteCached(conn_, *sql, vals);
        const qint64 id = sqlite3_last_insert_rowid(TDbConnectionInternals::Handle(conn_));
        state_ = DataSetState::Browse;
        changes_.clear();
        moveTo(id);
        return;
    }
    if (!sql->isEmpty()) {
        vals << rowid_;
        TDbConnectionInternals::ExecuteCached(conn_, *sql, vals);
        if (sqlite3_changes(TDbConnectionInternals::Handle(conn_)) == 0)
            throw EDbError(
                "Row cannot be located for updating. Some values may have been changed "
                "since it was last read.");
    }
    state_ = DataSetState::Browse;
    changes_.clear();
    moveTo(rowid_);
}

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
    conn_.Execute("DELETE FROM " + quoted(table_) + " WHERE rowid = ?", {rowid_});
    moveTo(rowAfter(rowid_));
}

qint64 TDbTable::RecordCount() {
    requireActive();
    return conn_.ScalarValue("SELECT count(*) FROM " + quoted(table_)).toLongLong();
}

// ---------------------------------------------------------------- query

TDbQuery::TDbQuery(TDbConnection& conn, const QString& sql) : TDbDataSet(conn), SQL(sql) {}

TDbQuery::~TDbQuery() = default;

void TDbQuery::Open() {
    if (Active()) return;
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
    if (rc != SQLITE_DONE) {
        rows_.clear();
        conn_.Fail(QString());
    }
    state_ = DataSetState::Browse;
    First();
}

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

}  // namespace

TDbCursor::TDbCursor(TDbConnection& conn, const QString& sql, const QVariantList& params)
    : conn_(conn),
      stmt_(reinterpret_cast<Statement*>(TDbConnectionInternals::Prepare(conn, sql, params))) {}

TDbCursor::~TDbCursor() {
    if (stmt_) sqlite3_finalize(raw(stmt_));
}

bool TDbCursor::Next() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(raw(stmt_));
    if (rc == SQLITE_ROW) return true;
    sqlite3_finalize(raw(stmt_));
    stmt_ = nullptr;
    if (rc != SQLITE_DONE) conn_.Fail(QString());
    return false;
}

int TDbCursor::ColumnCount() const { return stmt_ ? sqlite3_column_count(raw(stmt_)) : 0; }

QString TDbCursor::ColumnName(int i) const {
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(raw(stmt_), i)) : QString();
}

bool TDbCursor::IsNull(int i) const { return sqlite3_column_type(raw(stmt_), i) == SQLITE_NULL; }

qint64 TDbCursor::Int(int i) const { return sqlite3_column_int64(raw(stmt_), i); }

QString TDbCursor::Text(int i) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw(stmt_), i)),
                             sqlite3_column_bytes(raw(stmt_), i));
}

QVariant TDbCursor::Value(int i) const { return ColumnValue(raw(stmt_), i); }

}  // namespace pellmora
