#include "catalogue/DbEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlcipher/sqlite3.h>

static_assert(SQLITE_VERSION_NUMBER == 3015002, "the SQLCipher build of SQLite is expected");

namespace pellmora {

const char* const TDbConnection::kDataSource = "Data Source";
const char* const TDbConnection::kPassword = "Jet OLEDB:Database Password";

namespace {

const char kSqliteHeader[] = "SQLite format 3";  // followed by a NUL: 16 bytes

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString sqlQuoteName(const QString& name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

// An encrypted catalogue is whole pages of what looks like noise; a text file is not.
bool looksEncrypted(const QByteArray& head, qint64 size) {
    if (size < 1024 || size % 512 != 0 || head.size() < 16) return false;
    int printable = 0;
    for (int i = 0; i < 16; ++i) {
        const unsigned char c = static_cast<unsigned char>(head[i]);
        if ((c >= 0x20 && c < 0x7f) || c == '\t' || c == '\r' || c == '\n') ++printable;
    }
    return printable < 14;
}

QString dateText(const QDateTime& dt) { return dt.toString("yyyy-MM-dd HH:mm:ss"); }

}  // namespace

// ---------------------------------------------------------------- helpers

QString RewriteBoolLiterals(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            if (c == quote) quote = QChar();
            ++i;
            continue;
        }
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            quote = c == '[' ? QChar(']') : c;
            out += c;
            ++i;
            continue;
        }
        if (c.isLetter() || c == '_') {
            int j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '.'))
                ++j;
            const QString word = sql.mid(i, j - i);
            if (sameName(word, "True"))
                out += '1';
            else if (sameName(word, "False"))
                out += '0';
            else
                out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

void BindValues(sqlite3_stmt* stmt, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int at = i + 1;
        if (v.isNull()) {
            sqlite3_bind_null(stmt, at);
            continue;
        }
        switch (v.typeId()) {
            case QMetaType::Bool:
                sqlite3_bind_int(stmt, at, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
                sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(stmt, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                sqlite3_bind_blob64(stmt, at, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                    SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray t = dateText(v.toDateTime()).toUtf8();
                sqlite3_bind_text(stmt, at, t.constData(), static_cast<int>(t.size()),
                                  SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text64(stmt, at, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
        }
    }
}

QVariant ColumnValue(sqlite3_stmt* stmt, int col) {
    switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, col)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, col));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                sqlite3_column_bytes(stmt, col)));
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(stmt, col);
            return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, col)));
        }
        default:
            return QVariant();
    }
}

// ---------------------------------------------------------------- connection

// Data sets must not outlive their connection.
TDbConnection::~TDbConnection() { Close(); }

void TDbConnection::SetConnectionString(const QString& text) {
    QList<QPair<QString, QString>> items;
    for (const QString& part : text.split(';')) {
        if (part.trimmed().isEmpty()) continue;
        const int eq = part.indexOf('=');
        if (eq <= 0)
            throw EDbError(QString("Connection string item \"%1\" is not of the form key=value.")
                               .arg(part.trimmed()));
        items.append({part.left(eq).trimmed(), part.mid(eq + 1)});
    }
    items_ = items;
}

QString TDbConnection::ConnectionString() const {
    QStringList parts;
    for (const auto& it : items_)
        if (!sameName(it.first, kPassword)) parts << it.first + "=" + it.second;
    return parts.join(';');
}

QString TDbConnection::Property(const QString& name) const {
    for (const auto& it : items_)
        if (sameName(it.first, name)) return it.second;
    return QString();
}

void TDbConnection::SetProperty(const QString& name, const QString& value) {
    for (auto& it : items_) {
        if (sameName(it.first, name)) {
            it.second = value;
            return;
        }
    }
    items_.append({name, value});
}

QList<QPair<QString, QString>> TDbConnection::Properties() const {
    QList<QPair<QString, QString>> out;
    for (const auto& it : items_)
        out.append({it.first, sameName(it.first, kPassword) && !it.second.isEmpty()
                                  ? QString("********")
                                  : it.second});
    out.append(qMakePair(QString("Mode"), QString(Mode == ShareMode::Exclusive ? "Share Exclusive"
                                                                               : "Share Deny None")));
    out.append(qMakePair(QString("Engine"), QString("SQLCipher (SQLite %1)").arg(sqlite3_libversion())));
    return out;
}

void TDbConnection::releaseFile() {
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void TDbConnection::Open() {
    if (Connected()) return;
    const QString path = Property(kDataSource);
    if (path.isEmpty()) throw EDbError("No data source was given.");
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) throw EDbError(QString("Could not find file '%1'.").arg(path));

    const QByteArray name = QFile::encodeName(path);
    bool readOnly = false;
    lockFd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (lockFd_ < 0) {
        readOnly = true;
        lockFd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (lockFd_ < 0) throw EDbError(QString("Could not open file '%1'.").arg(path));
    const int how = Mode == ShareMode::Exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(lockFd_, how | LOCK_NB) != 0) {
        releaseFile();
        throw EDbError(QString("Could not use '%1'; file already in use.").arg(path), kDbFileInUse);
    }
    QByteArray head(16, '\0');
    const ssize_t got = ::pread(lockFd_, head.data(), 16, 0);
    struct stat st {};
    ::fstat(lockFd_, &st);
    const qint64 size = st.st_size;
    const bool plain = got == 16 && std::memcmp(head.constData(), kSqliteHeader, 16) == 0;
    const QString key = Property(kPassword);
    const auto notCatalogue = [&]() {
        releaseFile();
        return EDbError(QString("Unrecognized database format '%1'.").arg(path));
    };
    if (size == 0) throw notCatalogue();
    const bool encrypted = !plain && looksEncrypted(head, size);
    if (!plain && !encrypted) throw notCatalogue();
    if (encrypted && key.isEmpty()) {
        releaseFile();
        throw EDbError("Not a valid password.", kDbAuthFailed);
    }

    sqlite3* db = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("out of memory");
        sqlite3_close(db);
        releaseFile();
        throw EDbError(why);
    }
    if (encrypted) {
        const QByteArray k = key.toUtf8();
        sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    }
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (rc == SQLITE_NOTADB && encrypted) {
            releaseFile();
            throw EDbError("Not a valid password.", kDbAuthFailed);
        }
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) throw notCatalogue();
        releaseFile();
        throw EDbError(why);
    }
    sqlite3_busy_timeout(db, 5000);
    // Plain catalogues are read through a memory map: a list refresh walks every row.
    if (!encrypted) sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    db_ = db;
    openedFile_ = path;
    openedKey_ = encrypted ? key : QString();
    // A plain catalogue has no password, whatever was offered.
    if (!encrypted) SetProperty(kPassword, QString());
}

void TDbConnection::Close() {
    for (TDbDataSet* ds : QList<TDbDataSet*>(datasets_))
        if (ds->Active()) ds->Close();
    for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
    cache_.clear();
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    releaseFile();
    openedFile_.clear();
    openedKey_.clear();
}

void TDbConnection::Fail(const QString& context) const {
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString("not connected");
    throw EDbError(context.isEmpty() ? msg : context + ": " + msg);
}

sqlite3_stmt* TDbConnection::Cached(const QString& sql) {
    if (!db_) throw EDbError("Operation is not allowed when the object is closed.");
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        Fail(QString());
    cache_.insert(sql, stmt);
    return stmt;
}

sqlite3_stmt* TDbConnection::Prepare(const QString& sql, const QVariantList& params) {
    if (!db_) throw EDbError("Operation is not allowed when the object is closed.");
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = RewriteBoolLiterals(sql).toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
        SQLITE_OK)
        Fail(QString());
    BindValues(stmt, params);
    return stmt;
}

void TDbConnection::ExecuteCached(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* stmt = Cached(sql);
    BindValues(stmt, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) Fail(QString());
}

void TDbConnection::Rollback() {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TDbConnection::Execute(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Fail(QString());
}

QVariant TDbConnection::ScalarValue(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* stmt = Prepare(sql, params);
    const int rc = sqlite3_step(stmt);
    QVariant v = rc == SQLITE_ROW ? ColumnValue(stmt, 0) : QVariant();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(QString());
    return v;
}

void TDbConnection::AlterDatabasePassword(const std::optional<QString>& newPassword,
                                          const std::optional<QString>& oldPassword) {
    if (!db_) throw EDbError("Operation is not allowed when the object is closed.");
    if (Mode != ShareMode::Exclusive)
        throw EDbError("You cannot change the password of a shared open database.");
    if (oldPassword.value_or(QString()) != openedKey_) throw EDbError("Not a valid password.");
    const QString next = newPassword.value_or(QString());
    if (next == openedKey_) return;

    const QByteArray nextKey = next.toUtf8();
    if (!openedKey_.isEmpty() && !next.isEmpty()) {
        // Changing a key rewrites the file in place, inside one transaction.
        if (sqlite3_rekey(db_, nextKey.constData(), static_cast<int>(nextKey.size())) != SQLITE_OK)
            Fail("Cannot change the password");
        openedKey_ = next;
        SetProperty(kPassword, next);
        return;
    }
    // Adding or removing a key: export into a new file, then swap it in.
    const QString path = openedFile_;
    const QFileInfo info(path);
    QTemporaryFile tmp(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    if (!tmp.open()) throw EDbError("Cannot create a temporary file beside " + path);
    const QString tmpName = tmp.fileName();
    tmp.close();
    const auto cleanup = [&]() {
        sqlite3_exec(db_, "DETACH DATABASE pmc_export", nullptr, nullptr, nullptr);
        QFile::remove(tmpName);
    };
    try {
        if (!next.isEmpty())
            Execute("PRAGMA cipher_default_page_size = 4096");
        Execute("ATTACH DATABASE ? AS pmc_export KEY ?", {tmpName, next.isEmpty() ? QString("") : next});
        const qlonglong userVersion = ScalarValue("PRAGMA main.user_version").toLongLong();
        ScalarValue("SELECT sqlcipher_export('pmc_export')");
        Execute(QString("PRAGMA pmc_export.user_version = %1").arg(userVersion));
        Execute("DETACH DATABASE pmc_export");
    } catch (const EDbError&) {
        cleanup();
        throw;
    }
    {
        QFile f(tmpName);
        f.setPermissions(QFile(path).permissions());
        if (f.open(QIODevice::ReadWrite)) {
            ::fsync(f.handle());
            f.close();
        }
    }
    const ShareMode mode = Mode;
    const QString connStr = ConnectionString();
    Close();
    if (::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmpName);
        SetProperty(kPassword, oldPassword.value_or(QString()));
        Mode = mode;
        Open();
        throw EDbError("Cannot replace " + path);
    }
    SetProperty(kPassword, next);
    Mode = mode;
    Open();
}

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
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) return v.toDouble() != 0;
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
    sqlite3_stmt* info = conn_.Cached("PRAGMA table_info(" + quoted(table_) + ")");
    while (sqlite3_step(info) == SQLITE_ROW) {
        columns_ << ColumnValue(info, 1).toString();
        defaults_ << ColumnValue(info, 4).toString();
    }
    sqlite3_reset(info);
    if (columns_.isEmpty()) throw EDbError(QString("The table '%1' does not exist.").arg(table_));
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
        s = conn_.Cached("SELECT rowid FROM " + quoted(table_) + " WHERE rowid > ? ORDER BY rowid LIMIT 1");
        sqlite3_bind_int64(s, 1, *rowid);
    } else {
        s = conn_.Cached("SELECT rowid FROM " + quoted(table_) + " ORDER BY rowid LIMIT 1");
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
    sqlite3_stmt* s = conn_.Cached("SELECT rowid FROM " + quoted(table_) + " WHERE " +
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
        sqlite3_stmt* s = conn_.Cached("SELECT " + quoted(columns_[index]) + " FROM " +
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
    if (state_ == DataSetState::Browse)
        throw EDbError("Dataset not in edit or insert mode");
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
    QStringList cols;
    QVariantList vals;
    for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
        cols << quoted(columns_[it.key()]);
        vals << it.value();
    }
    if (state_ == DataSetState::Insert) {
        QString sql = "INSERT INTO " + quoted(table_);
        if (cols.isEmpty()) {
            sql += " DEFAULT VALUES";
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i) marks << "?";
            sql += " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")";
        }
        conn_.ExecuteCached(sql, vals);
        const qint64 id = sqlite3_last_insert_rowid(conn_.Handle());
        state_ = DataSetState::Browse;
        changes_.clear();
        moveTo(id);
        return;
    }
    if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString& c : cols) sets << c + " = ?";
        vals << rowid_;
        conn_.ExecuteCached("UPDATE " + quoted(table_) + " SET " + sets.join(", ") + " WHERE rowid = ?",
                            vals);
        if (sqlite3_changes(conn_.Handle()) == 0)
            throw EDbError("Row cannot be located for updating. Some values may have been changed "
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
    sqlite3_stmt* stmt = conn_.Prepare(SQL, Params);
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

TDbCursor::TDbCursor(TDbConnection& conn, const QString& sql, const QVariantList& params)
    : conn_(conn), stmt_(conn.Prepare(sql, params)) {}

TDbCursor::~TDbCursor() {
    if (stmt_) sqlite3_finalize(stmt_);
}

bool TDbCursor::Next() {
    if (!stmt_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (rc != SQLITE_DONE) conn_.Fail(QString());
    return false;
}

int TDbCursor::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

QString TDbCursor::ColumnName(int i) const {
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(stmt_, i)) : QString();
}

bool TDbCursor::IsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

qint64 TDbCursor::Int(int i) const { return sqlite3_column_int64(stmt_, i); }

QString TDbCursor::Text(int i) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                             sqlite3_column_bytes(stmt_, i));
}

QVariant TDbCursor::Value(int i) const { return ColumnValue(stmt_, i); }

}  // namespace pellmora
