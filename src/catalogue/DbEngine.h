#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace pellmora {

// Error code of a failed authentication (wrong or missing catalogue password).
constexpr qint64 kDbAuthFailed = 0x80040E4D;
// The file is held by another user in a mode that excludes ours.
constexpr qint64 kDbFileInUse = 0x80004005;
// Another connection held the catalogue's lock for longer than the busy timeout.
constexpr qint64 kDbBusy = 0x80004006;
// The row was changed by another client since its version was read; nothing was stored.
constexpr qint64 kDbRowChanged = 0x80004007;
// The row was deleted by another client; nothing was stored.
constexpr qint64 kDbRowGone = 0x80004008;

// One key=value item of a connection string; raw is the item as written.
struct ConnectionItem {
    QString key;  // trimmed; empty for an item without "="
    QString value;
    QString raw;
    bool hasValue = false;
    bool unclosedQuote = false;  // the value opens a quote that never closes
};
// Splits at ";" outside quotes. A value enclosed in double (or single) quotes,
// with the quote doubled inside, is read without them; other values as written.
QList<ConnectionItem> SplitConnectionString(const QString& text);
// A value as a connection string holds it: quoted when it has ";" or quotes.
QString QuoteConnectionValue(const QString& value);

class EDbError : public std::runtime_error {
public:
    explicit EDbError(const QString& text, qint64 code = 0)
        : std::runtime_error(text.toStdString()), code_(code) {}
    qint64 code() const { return code_; }
    QString text() const { return QString::fromStdString(what()); }

private:
    qint64 code_;
};

enum class ShareMode { DenyNone, Exclusive };

class TDbDataSet;
class TPgBackend;

// One connection to a catalogue. The connection string is a list of
// key=value items separated by ";"; "Data Source" names the file and
// "Jet OLEDB:Database Password" carries the key of an encrypted catalogue.
// "Provider=PostgreSQL" (any letter case) puts the catalogue on a database server
// instead, named by "Host", "Port", "Database" and "User ID"; any other provider
// is the file engine.
class TDbConnection {
public:
    static const char* const kDataSource;
    static const char* const kPassword;

    TDbConnection();
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // Throws EDbError on a string that is not a list of key=value items.
    void SetConnectionString(const QString& text);
    // The items as given, without the password.
    QString ConnectionString() const;
    QString Property(const QString& name) const;
    void SetProperty(const QString& name, const QString& value);
    // The connection's properties for display (the password is masked).
    QList<QPair<QString, QString>> Properties() const;

    ShareMode Mode = ShareMode::DenyNone;
    // How long a statement waits for another connection's lock, from the first statement on.
    int BusyTimeoutMs = 5000;

    void Open();  // throws EDbError (code kDbAuthFailed for a wrong or missing password)
    void Close();
    bool Connected() const;
    // The connection string names a catalogue server rather than a file.
    bool IsServer() const;

    // One statement without a result; params bind to "?" in order.
    void Execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or a null variant.
    QVariant ScalarValue(const QString& sql, const QVariantList& params = {});
    // Runs a statement kept prepared by the connection, for statements run many times.
    void ExecuteCached(const QString& sql, const QVariantList& params);

    // Changes the key of the catalogue, which must be open exclusively. nullopt
    // stands for no password. oldPassword must match the catalogue's key.
    void AlterDatabasePassword(const std::optional<QString>& newPassword,
                               const std::optional<QString>& oldPassword);

    QString FileName() const { return openedFile_; }
    // Whether the open catalogue has a table (or, when views count, a view) of that name.
    bool HasTable(const QString& name, bool viewsCount = false);

    // Groups many posts into one commit; nesting is not supported.
    void BeginTransaction() { Execute("BEGIN"); }
    void Commit() { Execute("COMMIT"); }
    void Rollback();

    [[noreturn]] void Fail(const QString& context) const;

    // Copies the open catalogue file to target while holding a read transaction,
    // so that no writer can change it meanwhile. Throws EDbError on failure.
    void SnapshotTo(const QString& target);

private:
    friend class TDbDataSet;
    friend struct TDbConnectionInternals;
    void attach(TDbDataSet* ds) { datasets_.append(ds); }
    void detach(TDbDataSet* ds) { datasets_.removeAll(ds); }
    void releaseFile();

    QList<QPair<QString, QString>> items_;
    // The engine's own handles; the header names none of its types.
    struct Impl;
    std::unique_ptr<Impl> d_;
    int lockFd_ = -1;
    QString openedFile_;
    QString openedKey_;
    QList<TDbDataSet*> datasets_;
};

// Holds a catalogue file for the caller alone: no other connection, in this or
// another process, may have it open or locked while this lives. Used before the
// file is replaced.
class TDbFileGuard {
public:
    explicit TDbFileGuard(const QString& path);
    ~TDbFileGuard();
    TDbFileGuard(const TDbFileGuard&) = delete;
    TDbFileGuard& operator=(const TDbFileGuard&) = delete;
    // Also true for a missing file: there is nothing to share.
    bool Acquired() const { return acquired_; }

private:
    int fd_ = -1;
    bool acquired_ = false;
};

// A connection string that names a catalogue server (its Provider is PostgreSQL).
bool IsServerConnectionString(const QString& text);

// The connection string as a configuration file may keep it: a server's without
// any password item (PasswordItems.h), any other as it is.
QString StorableConnectionString(const QString& text);

// Writes the catalogue's tables, without rows and with MAIN_TABLE as one wide
// table, into the empty file at path, which then opens as a catalogue. Throws EDbError.
void WriteEmptyCatalogue(const QString& path);

// What the database a server connection string names holds; nothing is changed.
struct ServerCatalogueProbe {
    enum Kind { Empty, Catalogue, OtherTables } kind = Empty;
    int version = 0;     // of a catalogue
    QStringList tables;  // the other tables found
};
// Throws EDbError when the server cannot be reached or refuses the connection.
ServerCatalogueProbe ProbeServerCatalogue(const QString& connectionString);

// Rewrites the literals True and False outside quotes to 1 and 0.
QString RewriteBoolLiterals(const QString& sql);

// A column of the current row, read when asked for.
class TDbField {
public:
    TDbField(TDbDataSet* ds, int index) : ds_(ds), index_(index) {}
    QString FieldName() const;
    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const;
    int AsInteger() const;      // throws EDbError on text that is not a number
    qint64 AsLargeInt() const;  // throws EDbError on text that is not a number
    bool AsBoolean() const;
    QDateTime AsDateTime() const;  // invalid when empty
    QByteArray AsBlob() const;

    void SetValue(const QVariant& v) const;
    void SetAsString(const QString& v) const { SetValue(v); }
    void SetAsInteger(qint64 v) const { SetValue(v); }
    void SetAsBoolean(bool v) const { SetValue(v ? 1 : 0); }
    void SetAsDateTime(const QDateTime& v) const;
    void SetAsBlob(const QByteArray& v) const { SetValue(v); }
    void Clear() const { SetValue(QVariant()); }

private:
    TDbDataSet* ds_;
    int index_;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

class TDbDataSet {
public:
    explicit TDbDataSet(TDbConnection& conn);
    virtual ~TDbDataSet();
    TDbDataSet(const TDbDataSet&) = delete;
    TDbDataSet& operator=(const TDbDataSet&) = delete;

    TDbConnection& Connection() const { return conn_; }
    virtual void Open() = 0;
    virtual void Close() = 0;
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }

    virtual void First() = 0;
    virtual void Next() = 0;
    bool Eof() const { return eof_; }

    int FieldCount() const { return static_cast<int>(columns_.size()); }
    QStringList FieldNames() const { return columns_; }
    int FieldIndex(const QString& name) const;  // -1 when unknown
    TDbField FieldByName(const QString& name);  // throws EDbError when unknown
    TDbField Fields(int index) { return TDbField(this, index); }

protected:
    friend class TDbField;
    virtual QVariant value(int index) = 0;
    virtual void setValue(int index, const QVariant& v);
    void requireActive() const;

    TDbConnection& conn_;
    DataSetState state_ = DataSetState::Inactive;
    bool eof_ = true;
    QStringList columns_;
};

// A cursor over one table, ordered by row id. Columns are read from the
// catalogue when asked for; a row's changes are written by Post in one statement.
// A split table (the view X over X_ROWS and X_TEXT, see StorageLayout.h) is
// walked by its record number, and Post writes both of its tables at once.
class TDbTable : public TDbDataSet {
public:
    TDbTable(TDbConnection& conn, const QString& tableName, bool readOnly = false);
    ~TDbTable() override;

    QString TableName() const { return table_; }
    bool ReadOnly() const { return readOnly_; }

    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;

    // Moves to the first row whose column equals text; false (position kept) when none.
    bool Locate(const QString& column, const QString& text);
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    qint64 RecordCount();

    // On a catalogue server, the current row's version, which every update of the
    // row moves on; what is read of the row after it is no older. nullopt where rows
    // have no version (a catalogue file). Throws EDbError (kDbRowGone) when the row
    // is no longer there.
    std::optional<qint64> RowVersion();
    // Post, except that an edited row is stored only while its version is still
    // version, checked by the statement that writes it. Otherwise throws EDbError
    // (kDbRowChanged, or kDbRowGone when the row was deleted) and the row stays in
    // edit with its changes. Without a version it is Post.
    void PostOver(std::optional<qint64> version);

    // Runs before every Post, while the row can still be changed.
    std::function<void(TDbTable&)> BeforePost;

protected:
    QVariant value(int index) override;
    void setValue(int index, const QVariant& v) override;

private:
    void moveTo(std::optional<qint64> rowid);
    std::optional<qint64> rowAfter(std::optional<qint64> rowid);
    void requireBrowse(const char* what) const;
    QString quoted(const QString& name) const;
    void findLayout();
    void postSplit(const QList<int>& changed, QVariantList values, bool insert);
    void postServer(TPgBackend* pg, QString sql, QVariantList vals, bool insert);
    // Why an update of the current row on a server touched no row.
    EDbError notUpdated(TPgBackend* pg);
    const QString& statement(const QList<int>& key, const std::function<QString()>& make);

    QString table_;
    // The table that holds the rows (X_ROWS of a split table, else the table),
    // the one with the long texts (empty when not split) and which columns live there.
    QString rowsTable_;
    QString textTable_;
    QString keyColumn_;       // the record number of a split table
    QString serverKey_;       // on a catalogue server: the quoted column that numbers the rows
    bool versioned_ = false;  // the server counts the rows' versions
    std::optional<qint64> postOver_;  // the version the next update must find
    QVector<bool> inText_;
    bool readOnly_;
    qint64 rowid_ = 0;
    qint64 beforeInsert_ = 0;
    bool hadRowBeforeInsert_ = false;
    QVector<QVariant> cache_;
    QVector<bool> cached_;
    QHash<int, QVariant> changes_;
    QStringList defaults_;  // default expressions by column, empty for none
    QStringList quotedColumns_;
    // Insert and update texts by the changed columns: rows of an import change the same ones.
    QHash<QList<int>, QString> statements_;
};

// A statement run on the connection. Open reads the whole result, like a static
// client cursor: an open query then holds no lock on the catalogue file.
class TDbQuery : public TDbDataSet {
public:
    explicit TDbQuery(TDbConnection& conn, const QString& sql = QString());
    ~TDbQuery() override;

    QString SQL;
    QVariantList Params;

    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;

protected:
    QVariant value(int index) override;

private:
    QVector<QVector<QVariant>> rows_;
    qsizetype row_ = 0;
};

// A forward-only walk over a statement's rows; columns are read as they are
// asked for. The statement is finished (and its read lock released) at the
// end of the walk or when the cursor goes.
class TDbCursor {
public:
    TDbCursor(TDbConnection& conn, const QString& sql, const QVariantList& params = {});
    ~TDbCursor();
    TDbCursor(const TDbCursor&) = delete;
    TDbCursor& operator=(const TDbCursor&) = delete;

    bool Next();  // moves to the next row; false at the end
    int ColumnCount() const;
    QString ColumnName(int i) const;
    bool IsNull(int i) const;
    qint64 Int(int i) const;
    QString Text(int i) const;
    // The column's text as the engine keeps it, valid until the next Next().
    std::string_view Utf8(int i) const;
    QVariant Value(int i) const;

    // The engine's statement, opaque here.
    struct Statement;

private:
    TDbConnection& conn_;
    Statement* stmt_ = nullptr;
    bool server_ = false;  // stmt_ is the server engine's cursor
};

}  // namespace pellmora
