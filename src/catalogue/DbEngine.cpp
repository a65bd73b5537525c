#include "catalogue/DbEngine.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <climits>
#include <cstring>

#include "catalogue/DbEngineDetail.h"

static_assert(SQLITE_VERSION_NUMBER == 3015002, "the SQLCipher build of SQLite is expected");

namespace pellmora {

const char* const TDbConnection::kDataSource = "Data Source";
const char* const TDbConnection::kPassword = "Jet OLEDB:Database Password";

namespace {

const char kSqliteHeader[] = "SQLite format 3";  // followed by a NUL: 16 bytes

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

}  // namespace

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString sqlQuoteName(const QString& name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

QString dateText(const QDateTime& dt) { return dt.toString("yyyy-MM-dd HH:mm:ss"); }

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
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                  sqlite3_column_bytes(stmt, col)));
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(stmt, col);
            return QVariant(
                QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, col)));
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
    out.append(
        qMakePair(QString("Mode"),
                  QString(Mode == ShareMode::Exclusive ? "Share Exclusive" : "Share Deny None")));
    out.append(
        qMakePair(QString("Engine"), QString("SQLCipher (SQLite %1)").arg(sqlite3_libversion())));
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
    if (!info.exists() || info.isDir())
        throw EDbError(QString("Could not find file '%1'.").arg(path));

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
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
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
    const int rc =
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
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
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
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
        if (!next.isEmpty()) Execute("PRAGMA cipher_default_page_size = 4096");
        Execute("ATTACH DATABASE ? AS pmc_export KEY ?",
                {tmpName, next.isEmpty() ? QString("") : next});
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
    if (::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(path).constData()) !=
        0) {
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

}  // namespace pellmora
