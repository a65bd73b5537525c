/*
 * Connects the catalogue to either a local SQLite/SQLCipher file or a PostgreSQL server, chosen
 * from the connection string's items, and routes the query methods to whichever backend is open.
 * Connection strings are split by SplitConnectionString into key=value items, which TDbConnection
 * keeps in items_ and rebuilds for display and storage, with passwords masked or dropped. For a
 * file, Open takes a flock on a descriptor held for the connection's lifetime, sniffs the header
 * to tell plain from encrypted, then opens SQLite and proves the key with a first query; Close
 * undoes this in reverse. Statements are either cached per SQL text or prepared, bound and
 * finalized per call, and SQLite errors become EDbError through Fail. TDbFileGuard checks from
 * outside that no connection or other SQLite user holds a file.
 */
#include "catalogue/DbEngine.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>

#include "catalogue/DbEngineDetail.h"
#include "catalogue/PasswordItems.h"
#include "catalogue/SqlScan.h"
#include "catalogue/StorageLayout.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

// Fails the build when the SQLite headers in use report a different version number than the one
// this engine is built against.
static_assert(SQLITE_VERSION_NUMBER == 3015002, "the SQLCipher build of SQLite is expected");

namespace pellmora {

// Connection-string keys, looked up without case; kPassword is also the first of the names
// PasswordItemNames treats as passwords.
const char* const TDbConnection::kDataSource = "Data Source";
const char* const TDbConnection::kPassword = "Jet OLEDB:Database Password";

TDbConnection::TDbConnection() : d_(std::make_unique<Impl>()) {}

// A connection counts as open when either backend handle is set; Open sets exactly one of them.
bool TDbConnection::Connected() const { return d_->db != nullptr || d_->pg != nullptr; }

// Decided from the stored items alone, so it answers before Open as well.
bool TDbConnection::IsServer() const { return IsPgProvider(items_); }

ServerCatalogueProbe ProbeServerCatalogue(const QString& connectionString) {
    QList<QPair<QString, QString>> items;
    for (const ConnectionItem& item : SplitConnectionString(connectionString))
        if (item.hasValue) items.append({item.key, item.value});
    // A throwaway TDbConnection supplies only the default BusyTimeoutMs; items without '=' are
    // left out of what the probe sees.
    TPgBackend pg(items, TDbConnection().BusyTimeoutMs);
    return pg.Probe();
}

const QStringList& PasswordItemNames() {
    static const QStringList names = {TDbConnection::kPassword, "Password", "PWD"};
    return names;
}

bool IsPasswordItem(const QString& name) {
    // Compared after trimming and without case, so " pwd " counts as a password item.
    return PasswordItemNames().contains(name.trimmed(), Qt::CaseInsensitive);
}

QString StorableConnectionString(const QString& text) {
    // File connection strings are returned untouched; only server strings lose their passwords.
    // Example: if 'Host=h; PWD=x;;User=u' is a server string, it comes back as 'Host=h;User=u',
    // each kept item trimmed and blank segments dropped.
    if (!IsServerConnectionString(text)) return text;
    QStringList kept;
    for (const ConnectionItem& item : SplitConnectionString(text)) {
        if (IsPasswordItem(item.key) || item.raw.trimmed().isEmpty()) continue;
        kept << item.raw.trimmed();
    }
    return kept.join(';');
}

QString FileSchemaText();

void WriteEmptyCatalogue(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    QString why;
    // Opens without SQLITE_OPEN_CREATE, so the file must already exist; the schema text runs as
    // one multi-statement exec.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("out of memory");
    } else {
        char* err = nullptr;
        const QByteArray schema = FileSchemaText().toUtf8();
        if (sqlite3_exec(db, schema.constData(), nullptr, nullptr, &err) != SQLITE_OK)
            why = QString::fromUtf8(err ? err : "cannot write the schema");
        sqlite3_free(err);
    }
    // sqlite3_close accepts the null handle left by an early failure, so one close covers every
    // path, and the error is thrown only after the handle is released.
    sqlite3_close(db);
    if (!why.isEmpty()) throw EDbError(QString("Cannot write '%1': %2").arg(path, why));
}

bool IsServerConnectionString(const QString& text) {
    QList<QPair<QString, QString>> items;
    for (const ConnectionItem& item : SplitConnectionString(text))
        if (item.hasValue) items.append({item.key, item.value});
    return IsPgProvider(items);
}

namespace {

const char kSqliteHeader[] = "SQLite format 3";  // followed by a NUL: 16 bytes

// An encrypted catalogue starts with a random salt, so its first bytes tell
// nothing; it is always whole pages, though. Anything else cannot be one.
bool couldBeEncrypted(qint64 size) { return size >= 1024 && size % 512 == 0; }

bool busyCode(int rc) {
    // The low byte of an extended result code is its primary code, e.g. SQLITE_BUSY_SNAPSHOT (517)
    // masks to 5, SQLITE_BUSY, so extended busy and locked codes count too.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The byte range SQLite locks in a catalogue file (pending, reserved, shared).
constexpr off_t kSqliteLockStart = 0x40000000;
constexpr off_t kSqliteLockLength = 512;

}  // namespace

// Case-insensitive equality, matching how connection-string keys are looked up.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Example: a"b becomes "a""b".
QString sqlQuoteName(const QString& name) {
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

// The text form used when binding a QDateTime: no time-zone part, whole seconds only.
QString dateText(const QDateTime& dt) { return dt.toString("yyyy-MM-dd HH:mm:ss"); }

// ---------------------------------------------------------------- helpers

QString RewriteBoolLiterals(const QString& sql) {
    // Replaces the word tokens True and False, in any case, with 1 and 0; only Word pieces from
    // sql::Scan are touched, everything else is copied unchanged. Example: 'WHERE a = true AND
    // t.False = 1' becomes 'WHERE a = 1 AND t.False = 1', the word after the dot staying a column
    // name.
    QString out;
    out.reserve(sql.size());
    bool afterDot = false;  // a word after "." is a column of that name, not a literal
    sql::Scan(sql, [&](sql::Piece piece, QStringView text) {
        const bool word = piece == sql::Piece::Word && !afterDot;
        if (word && text.compare(u"True", Qt::CaseInsensitive) == 0)
            out += '1';
        else if (word && text.compare(u"False", Qt::CaseInsensitive) == 0)
            out += '0';
        else
            out += text;
        // Set only by a lone '.' piece and cleared by the next piece of any kind.
        afterDot = piece == sql::Piece::Other && text == u".";
    });
    return out;
}

void BindValues(sqlite3_stmt* stmt, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite parameters are numbered from 1, so values[0] binds to the first '?'.
        const int at = i + 1;
        // A null QVariant binds SQL NULL whatever its type.
        if (v.isNull()) {
            sqlite3_bind_null(stmt, at);
            continue;
        }
        switch (v.typeId()) {
            // Booleans go in as 0/1 integers, matching the literals RewriteBoolLiterals produces.
            case QMetaType::Bool:
                sqlite3_bind_int(stmt, at, v.toBool() ? 1 : 0);
                break;
            // All these integer types widen to 64 bits.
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
                // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because b is destroyed at
                // the end of this case.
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
            // Any other type binds as its QString text; a type whose toString is empty binds an
            // empty string, not NULL.
            default: {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text64(stmt, at, t.constData(), static_cast<sqlite3_uint64>(t.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
        }
    }
}

// Maps each SQLite storage class to a QVariant: integers as qlonglong whatever their size, text
// decoded from UTF-8 using the byte length so embedded NUL characters survive, and NULL as an
// invalid QVariant.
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

// ---------------------------------------------------------------- connection strings

QList<ConnectionItem> SplitConnectionString(const QString& text) {
    // Splits on ';' into items that each keep their raw text; an item containing '=' also gets a
    // trimmed key and a value. Looping while i <= n yields one item more than there are
    // separators, so '' gives one empty item and 'a=1;' gives 'a=1' plus an empty item, which
    // callers skip by its blank raw text.
    QList<ConnectionItem> items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i <= n) {
        ConnectionItem item;
        const qsizetype start = i;
        qsizetype eq = -1;
        while (i < n && text[i] != ';' && text[i] != '=') ++i;
        if (i < n && text[i] == '=') {
            eq = i;
            ++i;
            qsizetype v = i;
            while (v < n && text[v] == ' ') ++v;
            if (v < n && (text[v] == '"' || text[v] == '\'')) {
                const QChar q = text[v];
                QString value;
                qsizetype j = v + 1;
                bool closed = false;
                while (j < n) {
                    if (text[j] == q) {
                        // A doubled quote stands for one quote character: Password="x""y" yields
                        // x"y.
                        if (j + 1 < n && text[j + 1] == q) {
                            value += q;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    value += text[j++];
                }
                if (closed) {
                    // Whatever stands between the closing quote and the next ";" is dropped.
                    while (j < n && text[j] != ';') ++j;
                    item.value = value;
                    i = j;
                } else {
                    while (i < n && text[i] != ';') ++i;
                    item.value = text.mid(eq + 1, i - eq - 1);
                    item.unclosedQuote = true;
                }
            } else {
                while (i < n && text[i] != ';') ++i;
                item.value = text.mid(eq + 1, i - eq - 1);
            }
            item.key = text.mid(start, eq - start).trimmed();
            item.hasValue = true;
        }
        // For a quoted value raw runs to the next ';', so it includes the quotes.
        item.raw = text.mid(start, i - start);
        items.append(item);
        // Steps over the ';'; at the end of the text this makes i = n + 1 and ends the loop.
        ++i;  // past the ";"
    }
    return items;
}

// Quotes only when the value holds ';' or a quote, doubling each '"' so SplitConnectionString
// reads it back: 'a;b' becomes '"a;b"'.
QString QuoteConnectionValue(const QString& value) {
    if (!value.contains(';') && !value.contains('"') && !value.contains('\'')) return value;
    QString v = value;
    v.replace('"', "\"\"");
    return '"' + v + '"';
}

// ---------------------------------------------------------------- connection

// Data sets must not outlive their connection.
TDbConnection::~TDbConnection() { Close(); }

void TDbConnection::SetConnectionString(const QString& text) {
    QList<QPair<QString, QString>> items;
    // Blank segments such as a trailing ';' are skipped; any other segment without '=' or with an
    // empty key rejects the whole string.
    for (const ConnectionItem& item : SplitConnectionString(text)) {
        if (item.raw.trimmed().isEmpty()) continue;
        if (!item.hasValue || item.key.isEmpty())
            throw EDbError(QString("Connection string item \"%1\" is not of the form key=value.")
                               .arg(item.raw.trimmed()));
        items.append({item.key, item.value});
    }
    // Assigned only after every segment passed, so a rejected string leaves the previous items in
    // place.
    items_ = items;
}

QString TDbConnection::ConnectionString() const {
    QStringList parts;
    // A password typed into a server's connection string is for the session only.
    const bool server = IsServer();
    // kPassword is left out for every backend, other password names only for servers.
    for (const auto& it : items_)
        if (!sameName(it.first, kPassword) && !(server && IsPasswordItem(it.first)))
            parts << it.first + "=" + QuoteConnectionValue(it.second);
    return parts.join(';');
}

// First item whose name matches without case; an absent name and an empty value both give an empty
// string.
QString TDbConnection::Property(const QString& name) const {
    for (const auto& it : items_)
        if (sameName(it.first, name)) return it.second;
    return QString();
}

// Updates the first case-insensitive match in place, keeping its stored spelling; otherwise
// appends.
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
        out.append({it.first, IsPasswordItem(it.first) && !it.second.isEmpty() ? QString("********")
                                                                               : it.second});
    out.append(
        qMakePair(QString("Mode"),
                  QString(Mode == ShareMode::Exclusive ? "Share Exclusive" : "Share Deny None")));
    // The Engine row describes the server when one is open, otherwise the SQLCipher library,
    // including when nothing is open.
    if (d_->pg)
        out.append(qMakePair(
            QString("Engine"),
            QString("PostgreSQL %1 (%2)").arg(d_->pg->ServerVersion(), d_->pg->Describe())));
    else
        out.append(qMakePair(QString("Engine"),
                             QString("SQLCipher (SQLite %1)").arg(sqlite3_libversion())));
    return out;
}

void TDbConnection::releaseFile() {
    // Unlocks and closes the descriptor Open locked; resetting to -1 makes repeat calls harmless,
    // which the many error paths in Open rely on.
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void TDbConnection::Open() {
    // Calling Open on an open connection does nothing, even if the connection string changed
    // since.
    if (Connected()) return;
    if (IsServer()) {
        auto pg = std::make_unique<TPgBackend>(items_, BusyTimeoutMs);
        pg->EnsureCatalogue();
        // The server backend is stored only after EnsureCatalogue returns, so a throwing server
        // leaves the connection closed.
        d_->pg = std::move(pg);
        return;
    }
    const QString path = Property(kDataSource);
    if (path.isEmpty()) throw EDbError("No data source was given.");
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw EDbError(QString("Could not find file '%1'.").arg(path));

    const QByteArray name = QFile::encodeName(path);
    bool readOnly = false;
    // The locking descriptor is opened read-write if possible; falling back to read-only also
    // makes SQLite open the file read-only below.
    lockFd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (lockFd_ < 0) {
        readOnly = true;
        lockFd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (lockFd_ < 0) throw EDbError(QString("Could not open file '%1'.").arg(path));
    // Exclusive mode takes LOCK_EX, otherwise LOCK_SH; LOCK_NB makes a conflicting holder fail at
    // once with kDbFileInUse instead of blocking. The flock stays held until releaseFile.
    const int how = Mode == ShareMode::Exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(lockFd_, how | LOCK_NB) != 0) {
        releaseFile();
        throw EDbError(QString("Could not use '%1'; file already in use.").arg(path), kDbFileInUse);
    }
    // The first 16 bytes and the size are read through the locked descriptor.
    QByteArray head(16, '\0');
    const ssize_t got = ::pread(lockFd_, head.data(), 16, 0);
    struct stat st {};
    ::fstat(lockFd_, &st);
    const qint64 size = st.st_size;
    // A plain catalogue starts with the 16-byte SQLite header; a short read means it cannot be
    // one.
    const bool plain = got == 16 && std::memcmp(head.constData(), kSqliteHeader, 16) == 0;
    const QString key = Property(kPassword);
    // Builds the format error after releasing the lock, so each throw site frees the file first.
    const auto notCatalogue = [&]() {
        releaseFile();
        return EDbError(QString("Unrecognized database format '%1'.").arg(path));
    };
    if (size == 0) throw notCatalogue();
    // Size alone decides whether a non-plain file is tried as encrypted: 8192 bytes qualifies,
    // 1000 bytes does not.
    const bool encrypted = !plain && couldBeEncrypted(size);
    if (!plain && !encrypted) throw notCatalogue();
    // An encrypted file with no password is refused before SQLite is involved.
    if (encrypted && key.isEmpty()) {
        releaseFile();
        throw EDbError("Not a valid password.", kDbAuthFailed);
    }

    sqlite3* db = nullptr;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    // On failure SQLite may still have allocated a handle; it carries the message and must be
    // closed.
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString("out of memory");
        sqlite3_close(db);
        releaseFile();
        throw EDbError(why);
    }
    // Before the first statement: opening while another instance commits waits for it.
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    // The view of a catalogue with narrow rows unpacks its long texts through these.
    if (layout::RegisterCodec(db) != SQLITE_OK) {
        // The lock is released along with the handle on every failure, so a failed Open leaves
        // nothing held.
        sqlite3_close(db);
        releaseFile();
        throw EDbError("Cannot register the catalogue's text codec.");
    }
    if (encrypted) {
        const QByteArray k = key.toUtf8();
        // The key must be set before any statement reads the file; the page size matches the 4096
        // used when AlterDatabasePassword exports a newly encrypted copy.
        sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
        sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    }
    // The first real read: it decrypts page 1 when encrypted, so a wrong key shows up here as
    // SQLITE_NOTADB.
    const int rc =
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        // For an encrypted file NOTADB means the key did not decrypt it, so it is reported as a
        // bad password.
        if (rc == SQLITE_NOTADB && encrypted) {
            releaseFile();
            throw EDbError("Not a valid password.", kDbAuthFailed);
        }
        // For a plain file NOTADB or CORRUPT means the contents are not a usable catalogue;
        // notCatalogue releases the lock.
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) throw notCatalogue();
        releaseFile();
        // Busy or locked, including extended forms, gets kDbBusy so callers can tell contention
        // from other failures.
        if (busyCode(rc))
            throw EDbError(QString("'%1' is in use by another program: %2").arg(path, why),
                           kDbBusy);
        throw EDbError(why);
    }
    // A list refresh walks every row. Plain catalogues are read through a memory map;
    // encrypted pages cannot be, so they stay decrypted in a page cache of the same
    // bound, which the engine keeps between reads while the file does not change.
    if (encrypted)
        sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(db, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    // State is recorded only once every check passed; openedKey_ keeps the key that actually
    // decrypted the file, which AlterDatabasePassword compares against.
    d_->db = db;
    openedFile_ = path;
    openedKey_ = encrypted ? key : QString();
    // A plain catalogue has no password, whatever was offered.
    if (!encrypted) SetProperty(kPassword, QString());
}

void TDbConnection::Close() {
    // Active data sets are closed first, over a copy of datasets_, so the loop does not rely on
    // the list staying unchanged while they close.
    for (TDbDataSet* ds : QList<TDbDataSet*>(datasets_))
        if (ds->Active()) ds->Close();
    // Cached statements are finalized before the handle closes; sqlite3_close_v2 would otherwise
    // defer the close until they were.
    for (sqlite3_stmt* s : std::as_const(d_->cache)) sqlite3_finalize(s);
    d_->cache.clear();
    // Both backends are torn down unconditionally, so Close also works when only one or neither is
    // open.
    d_->pg.reset();
    if (d_->db) {
        sqlite3_close_v2(d_->db);
        d_->db = nullptr;
    }
    // The file lock goes last, after SQLite has let go of the file.
    releaseFile();
    openedFile_.clear();
    openedKey_.clear();
}

// Always throws. The message comes from the last SQLite error, prefixed by context when given;
// busy or locked errors carry kDbBusy.
void TDbConnection::Fail(const QString& context) const {
    const QString msg =
        d_->db ? QString::fromUtf8(sqlite3_errmsg(d_->db)) : QString("not connected");
    const qint64 code = d_->db && busyCode(sqlite3_extended_errcode(d_->db)) ? kDbBusy : 0;
    throw EDbError(context.isEmpty() ? msg : context + ": " + msg, code);
}

// Statements are cached by their exact SQL text and finalized only by Close; a hit is reset and
// its bindings cleared so nothing from its previous use carries over. Unlike Prepare, the text is
// not passed through RewriteBoolLiterals.
sqlite3_stmt* TDbConnectionInternals::Cached(TDbConnection& c, const QString& sql) {
    if (!c.d_->db) throw EDbError("Operation is not allowed when the object is closed.");
    auto it = c.d_->cache.find(sql);
    if (it != c.d_->cache.end()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(c.d_->db, text.constData(), static_cast<int>(text.size()), &stmt,
                           nullptr) != SQLITE_OK)
        c.Fail(QString());
    c.d_->cache.insert(sql, stmt);
    return stmt;
}

sqlite3_stmt* TDbConnectionInternals::Prepare(TDbConnection& c, const QString& sql,
                                              const QVariantList& params) {
    if (!c.d_->db) throw EDbError("Operation is not allowed when the object is closed.");
    sqlite3_stmt* stmt = nullptr;
    // The statement is the caller's to finalize; True/False words in the SQL are rewritten to 1/0
    // first.
    const QByteArray text = RewriteBoolLiterals(sql).toUtf8();
    if (sqlite3_prepare_v2(c.d_->db, text.constData(), static_cast<int>(text.size()), &stmt,
                           nullptr) != SQLITE_OK)
        c.Fail(QString());
    BindValues(stmt, params);
    return stmt;
}

void TDbConnectionInternals::ExecuteCached(TDbConnection& c, const QString& sql,
                                           const QVariantList& params) {
    sqlite3_stmt* stmt = Cached(c, sql);
    BindValues(stmt, params);
    int rc;
    // Result rows are stepped through and discarded.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // Reset before checking rc, so the cached statement does not stay mid-execution while the
    // error is thrown.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) c.Fail(QString());
}

void TDbConnection::ExecuteCached(const QString& sql, const QVariantList& params) {
    if (d_->pg) {
        d_->pg->Run(sql, params, true);
        return;
    }
    TDbConnectionInternals::ExecuteCached(*this, sql, params);
}

void TDbConnection::Rollback() {
    if (d_->pg) d_->pg->Rollback();
    // Both backends are rolled back; SQLite only when a transaction is actually open, since
    // ROLLBACK with none open would fail.
    if (d_->db && !sqlite3_get_autocommit(d_->db))
        sqlite3_exec(d_->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TDbConnection::Execute(const QString& sql, const QVariantList& params) {
    if (d_->pg) {
        d_->pg->Run(sql, params);
        return;
    }
    sqlite3_stmt* stmt = TDbConnectionInternals::Prepare(*this, sql, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // Finalized before the result check, so a failing statement is freed before Fail throws.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) Fail(QString());
}

QVariant TDbConnection::ScalarValue(const QString& sql, const QVariantList& params) {
    if (d_->pg) {
        const PgRows r = d_->pg->Run(sql, params);
        // First column of the first row, or a null QVariant when there are no rows, as on the
        // SQLite path.
        return r.rows.isEmpty() || r.rows[0].isEmpty() ? QVariant() : r.rows[0][0];
    }
    sqlite3_stmt* stmt = TDbConnectionInternals::Prepare(*this, sql, params);
    // Only the first step is taken; later rows are ignored.
    const int rc = sqlite3_step(stmt);
    QVariant v = rc == SQLITE_ROW ? ColumnValue(stmt, 0) : QVariant();
    sqlite3_finalize(stmt);
    // SQLITE_DONE means no rows and gives a null QVariant rather than an error.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(QString());
    return v;
}

bool TDbConnection::HasTable(const QString& name, bool viewsCount) {
    if (d_->pg) {
        QStringList columns;
        // On the server a table exists when it reports at least one column; viewsCount is not
        // passed on.
        d_->pg->Columns(name, columns, nullptr, nullptr);
        return !columns.isEmpty();
    }
    return ScalarValue(viewsCount ? "SELECT count(*) FROM sqlite_master WHERE type IN "
                                    "('table', 'view') AND name = ?"
                                  : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                    "name = ?",
                       {name})
               .toInt() > 0;
}

void TDbConnection::AlterDatabasePassword(const std::optional<QString>& newPassword,
                                          const std::optional<QString>& oldPassword) {
    if (d_->pg)
        throw EDbError(
            "The catalogue is kept on a database server: the server's own accounts protect "
            "it, not a catalogue password.");
    if (!d_->db) throw EDbError("Operation is not allowed when the object is closed.");
    if (Mode != ShareMode::Exclusive)
        throw EDbError("You cannot change the password of a shared open database.");
    // A missing password on either side counts as empty: a plain catalogue is unlocked with no old
    // password, and nullopt as the new password removes the key.
    if (oldPassword.value_or(QString()) != openedKey_) throw EDbError("Not a valid password.");
    const QString next = newPassword.value_or(QString());
    // Setting the current password again does nothing.
    if (next == openedKey_) return;

    const QByteArray nextKey = next.toUtf8();
    // Example: key 'a' to 'b' takes this branch; '' to 'b' or 'a' to '' falls through to the
    // export below.
    if (!openedKey_.isEmpty() && !next.isEmpty()) {
        // Changing a key rewrites the file in place, inside one transaction.
        if (sqlite3_rekey(d_->db, nextKey.constData(), static_cast<int>(nextKey.size())) !=
            SQLITE_OK)
            Fail("Cannot change the password");
        // Fail throws, so the stored key changes only after the rekey succeeded.
        openedKey_ = next;
        SetProperty(kPassword, next);
        return;
    }
    // Adding or removing a key: export into a new file, then swap it in. The
    // copy is the owner's alone (a plain one must never be readable by others)
    // and carries a name that the next opening recognises and sweeps.
    const QString path = openedFile_;
    TempSibling tmp(path);
    if (!tmp.ok()) throw EDbError("Cannot create a temporary file beside " + path);
    const QString tmpName = tmp.path();
    try {
        // Set before attaching so a new encrypted copy gets 4096-byte pages, the size Open asks
        // for.
        if (!next.isEmpty()) Execute("PRAGMA cipher_default_page_size = 4096");
        // An empty key attaches the copy as a plain database; a non-empty one encrypts it.
        Execute("ATTACH DATABASE ? AS pmc_export KEY ?",
                {tmpName, next.isEmpty() ? QString("") : next});
        // The main user_version is read before the export and written to the copy separately.
        const qlonglong userVersion = ScalarValue("PRAGMA main.user_version").toLongLong();
        ScalarValue("SELECT sqlcipher_export('pmc_export')");
        Execute(QString("PRAGMA pmc_export.user_version = %1").arg(userVersion));
        Execute("DETACH DATABASE pmc_export");
    } catch (const EDbError&) {
        // On any failure the copy is detached, ignoring errors since it may not be attached, and
        // the temporary file is discarded before rethrowing.
        sqlite3_exec(d_->db, "DETACH DATABASE pmc_export", nullptr, nullptr, nullptr);
        tmp.discard();
        throw;
    }
    // The original file's permission bits are carried over; if they cannot be read the copy gets
    // 0600.
    const int bits = filePermissionBits(path);
    const ShareMode mode = Mode;
    // The connection is closed before the swap, so its lock and SQLite handle are gone when the
    // file is replaced; Mode is saved and restored around the reopen.
    Close();
    QString why;
    // If the replace fails the original file is still in place, so it is reopened with the old
    // password before the error is thrown.
    if (!tmp.commit(bits < 0 ? 0600u : static_cast<unsigned>(bits), false, &why)) {
        qCWarning(lcCatalogue) << "Cannot replace" << path << "with its re-keyed copy:" << why;
        SetProperty(kPassword, oldPassword.value_or(QString()));
        Mode = mode;
        Open();
        throw EDbError("Cannot replace " + path);
    }
    // Reopening with the new password both reloads the catalogue and proves the new file opens.
    SetProperty(kPassword, next);
    Mode = mode;
    Open();
}

void TDbConnection::SnapshotTo(const QString& target) {
    if (d_->pg) throw EDbError("A catalogue on a database server cannot be copied as a file yet.");
    if (!d_->db) throw EDbError("Operation is not allowed when the object is closed.");
    // Refused inside an open transaction because the BEGIN below would fail and the closing
    // ROLLBACK would discard the caller's work.
    if (!sqlite3_get_autocommit(d_->db)) throw EDbError("A transaction is open on the catalogue.");
    // A read transaction keeps every writer from changing the file until it ends.
    Execute("BEGIN");
    QString why;
    bool copied = false;
    try {
        // BEGIN alone is deferred; this read makes the transaction take its shared lock before the
        // copy starts.
        ScalarValue("SELECT count(*) FROM sqlite_master");
        // The copy is read from the descriptor Open locked, so it is the very file SQLite has
        // open.
        copied = copyDescriptorAtomic(lockFd_, target, false, &why);
    } catch (const EDbError&) {
        // The read transaction is ended on every path, then a failed copy is reported.
        Rollback();
        throw;
    }
    Rollback();
    if (!copied) throw EDbError("Cannot copy the catalogue to " + target + ": " + why);
}

// ---------------------------------------------------------------- file guard

TDbFileGuard::TDbFileGuard(const QString& path) {
    // acquired_ becomes true only if the file does not exist or every lock below was taken; any
    // other failure leaves it false, with fd_ possibly open until destruction.
    const QByteArray name = QFile::encodeName(path);
    fd_ = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    // A missing file has nobody using it, so the guard counts as acquired without a descriptor.
    if (fd_ < 0 && errno == ENOENT) {
        acquired_ = true;
        return;
    }
    if (fd_ < 0) fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Our own connections take a shared flock on the file they have open.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return;
    // Any other SQLite user shows up as a lock on the engine's lock bytes; holding
    // them ourselves makes such a user wait (and fail) instead of writing.
    struct flock lk {};
    // An open-file-description lock belongs to fd_ itself rather than to the process, so it
    // conflicts with SQLite's own locks even inside this process and is not dropped when another
    // descriptor to the same file closes.
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = kSqliteLockStart;
    lk.l_len = kSqliteLockLength;
    // F_OFD_SETLK does not wait; any existing lock on those bytes makes it fail.
    if (::fcntl(fd_, F_OFD_SETLK, &lk) != 0) return;
    acquired_ = true;
}

TDbFileGuard::~TDbFileGuard() {
    if (fd_ >= 0) ::close(fd_);  // releases the flock and the lock bytes
}

}  // namespace pellmora
