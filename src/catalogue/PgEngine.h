#pragma once

// The server engine behind TDbConnection when its Provider is PostgreSQL; not part
// of the engine's interface. Statements are written as for the file engine ("?"
// parameters, True/False, LIKE, names in any letter case); Translate turns them
// into the server's dialect, and every value goes to the server bound.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/DbEngine.h"

struct pg_conn;
struct pg_result;

namespace pellmora {

// A statement's whole result.
struct PgRows {
    QStringList columns;  // upper case, as the catalogue's schema names them
    QVector<QVector<QVariant>> rows;
    qint64 changed = 0;  // rows an INSERT, UPDATE or DELETE touched
};

class TPgBackend {
public:
    // Connects; throws EDbError (kDbAuthFailed when the server wants a password).
    TPgBackend(const QList<QPair<QString, QString>>& items, int lockTimeoutMs);
    ~TPgBackend();
    TPgBackend(const TPgBackend&) = delete;
    TPgBackend& operator=(const TPgBackend&) = delete;

    // Sets an empty database up as a catalogue, or checks that it is one.
    void EnsureCatalogue();
    // What the database holds, without changing it.
    ServerCatalogueProbe Probe();

    // prepared: kept by the connection for statements run many times.
    PgRows Run(const QString& sql, const QVariantList& params = {}, bool prepared = false);
    // Runs a script of several statements without parameters.
    void RunScript(const QString& sql);
    bool InTransaction();
    void Rollback();

    // A table's columns (upper case; the hidden row key and row version left out),
    // their default expressions, its key column and whether its rows have a version;
    // names empty when there is no such table.
    void Columns(const QString& table, QStringList& names, QStringList* defaults, QString* key,
                 bool* versioned = nullptr);
    // Numbers the next row of a table after its highest key, as the file engine does:
    // rows inserted with their key given leave the server's counter behind.
    void FollowKeys(const QString& table);
    // Notices of changed records: the catalogue's channel, listened to from now on
    // (again after a reconnection).
    void Listen();
    // The notices received so far, without a round trip when none are waiting: each
    // a payload of the rows table's triggers. missed: some may have been lost (the
    // connection was, or it was not listening); a full refresh is due.
    QList<QByteArray> TakeNotices(bool* missed);
    // The server closed the connection (a restart, a network gone); nothing was sent.
    bool Lost() const;
    // Connects again now; throws EDbError when the server does not answer.
    void Reconnect();
    QString Describe() const;  // "host:port/database" for messages
    // A lock of this session, kept across transactions until released or until the
    // connection ends; taken without waiting: false when another session holds it.
    bool TryLockSession(qint64 key);
    // Releases it; nothing when the connection that took it is gone (so is the lock).
    void UnlockSession(qint64 key);
    // The server process behind this connection: another one after a reconnection.
    int SessionId() const;
    QString ServerVersion() const;

    // A walk over a statement's rows, received one by one as the server sends them.
    class Cursor {
    public:
        Cursor(TPgBackend& pg, const QString& sql, const QVariantList& params);
        ~Cursor();
        bool Next();
        int ColumnCount() const { return columns_.size(); }
        QString ColumnName(int i) const { return columns_.value(i); }
        bool IsNull(int i) const;
        std::string_view Utf8(int i) const;
        QVariant Value(int i) const;

    private:
        friend class TPgBackend;
        bool receive();  // one more answer of the server: a row (true) or the end
        void drain();    // the rest of the rows into memory, freeing the connection
        void endStream();
        TPgBackend* pg_;  // null once the connection is gone
        using HeldRow = std::vector<std::optional<QByteArray>>;
        pg_result* row_ = nullptr;  // the current row as received
        std::deque<HeldRow> held_;  // rows received ahead of the walk
        HeldRow current_;           // the current row when it was held
        bool onHeld_ = false;
        bool first_ = false;  // the first row came with the constructor
        std::vector<unsigned int> types_;
        bool streaming_ = false;  // rows still come on the connection
        QString failure_;         // met while draining; thrown by the next step
        QStringList columns_;
    };

    // The name of the hidden key of tables that have no key of their own.
    static const char* const kRowKey;
    // The rows table's column that every update of a row moves on by one (a trigger
    // counts it, whoever updates), so that an edit can tell another client's change.
    // Hidden from the lists of columns: a catalogue file has no such column.
    static const char* const kRowVersion;
    // The channel the rows table's triggers notify on; payloads are "*" (everything),
    // or "c" (changed) or "r" (removed) followed by record numbers and commas.
    static const char* const kChannel;
    // A statement touching more rows than this notifies "*".
    static constexpr int kMostNoticeRows = 4000;

private:
    friend class Cursor;
    pg_result* exec(const QString& sql, const QVariantList& params, bool prepared);
    [[noreturn]] void fail(pg_result* r, const QString& context);
    void reconnectIfLost();
    // Whether the session was inside a transaction when last heard from.
    bool transactionOpen_ = false;
    void noteTransaction();
    // The rows table's triggers that notify others; in the set-up's transaction.
    void createNoticeTriggers();
    bool hasNoticeTriggers();
    // The row version and its trigger; in the set-up's transaction.
    void createRowVersion();
    bool hasRowVersion();
    // Adds what a catalogue set up by an older build lacks, each part as far as the
    // server lets this user (its owner alone may alter the table).
    void completeCatalogue();
    bool listening_ = false;
    bool missed_ = false;  // notices may have been lost since the last TakeNotices
    // Held by a writer that began with BEGIN IMMEDIATE until its transaction ends, as
    // the file engine's write lock is: such writers go one at a time.
    static constexpr qint64 kWriteLock = 0x506d5772;  // "PmWr"

    pg_conn* conn_ = nullptr;
    QHash<QString, QString> prepared_;  // text → statement name
    // Tables' descriptions as Columns read them, kept for the session: an import reopens
    // its tables for every record. Forgotten when a statement of this connection may
    // change a table's shape or undo such a change, and at a reconnection.
    struct TableShape {
        QStringList names, defaults;
        QString key;
        bool versioned = false;  // has the row version column
    };
    QHash<QString, TableShape> shapes_;
    void forgetShapes(const QString& sql);
    Cursor* streaming_ = nullptr;  // the walk whose rows the connection is sending
    void freeConnection();
    // Cursors still reading: a closed connection leaves them at their end.
    QList<Cursor*> reading_;
    QString describe_;
    // The savepoint that began the transaction (the file engine's way): its release commits.
    QString outerSavepoint_;
    // Statements whose meaning the file engine gives them; true when handled.
    bool transactionStatement(const QString& sql);
};

// The file engine's statement in the server's dialect: "?" as $1..$n, True/False
// as 1/0 where they are a flag's value, LIKE as ILIKE (the file engine's LIKE
// ignores case), quoted names in lower case (the schema's names are folded), the
// column USER quoted, rowid as the hidden row key of a table without a key.
QString TranslateToPg(const QString& sql, int* parameterCount = nullptr);

// The catalogue schema (the file engine's) as the server's statements.
QString PgSchemaFrom(const QString& fileSchema);

// True when a connection string names the server engine (Provider=PostgreSQL).
bool IsPgProvider(const QList<QPair<QString, QString>>& items);

}  // namespace pellmora
