/*
 * Keeps a log of changed catalogue records and reads it back as lists of changed and removed
 * records. In a catalogue file, triggers on the rows table fill the log table, and a feed tracks a
 * position in that log. On a server, the feed gathers the server's notices in pending_ instead.
 * Ensure creates the log table, the pause table and the triggers in one transaction, and should be
 * called again after the rows table is replaced. TPause stops logging one row at a time while it
 * lives, then writes a single "everything" mark. Reset gives TChangeFeed its starting point; a
 * feed never reset sees its first Read as a full refresh.
 */
#include "catalogue/ChangeLog.h"

#include <QHash>

#include "catalogue/CatalogueStorage.h"
#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"
#include "platform/Logging.h"

namespace pellmora {

namespace changelog {

namespace {

// Any row in this table makes every trigger's WHEN clause false, so row changes go unlogged while
// it is not empty.
const QString kPause = "PELLMORA_CHANGES_PAUSE";
// The trigger SQL and Read write these values as the literals 1, 2 and 3, so they must stay in
// step with this enum.
enum Kind { kEverything = 0, kInserted = 1, kUpdated = 2, kDeleted = 3 };

sqlite3* handle(TDbConnection& conn) { return TDbConnectionInternals::Handle(conn); }

bool objectExists(TDbConnection& conn, const QString& type, const QString& name) {
    return conn.ScalarValue("SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ?",
                            {type, name})
               .toInt() > 0;
}

// The triggers belong on whichever table holds the rows: MAIN_TABLE_ROWS when the catalogue has
// narrow rows, else MAIN_TABLE.
QString rowsTable(TDbConnection& conn) {
    return HasNarrowRows(conn) ? "MAIN_TABLE_ROWS" : "MAIN_TABLE";
}

QString triggerName(const char* kind) { return QString(kTable) + kind; }

// The update trigger logs both OLD.N and NEW.N, so a record whose number changed is seen under
// both numbers. UNION folds the two into one entry when the number stayed the same.
void createTriggers(TDbConnection& conn, const QString& rows) {
    const QString when = " WHEN NOT EXISTS (SELECT 1 FROM " + kPause + ") BEGIN ";
    const QString log = "INSERT INTO " + QString(kTable) + " (N, KIND) ";
    conn.Execute("CREATE TRIGGER " + triggerName("_INSERT") + " AFTER INSERT ON " + rows + when +
                 log + "VALUES (NEW.N, 1); END");
    conn.Execute("CREATE TRIGGER " + triggerName("_UPDATE") + " AFTER UPDATE ON " + rows + when +
                 log + "SELECT NEW.N, 2 UNION SELECT OLD.N, 2; END");
    conn.Execute("CREATE TRIGGER " + triggerName("_DELETE") + " AFTER DELETE ON " + rows + when +
                 log + "VALUES (OLD.N, 3); END");
}

}  // namespace

void DropTriggers(TDbConnection& conn) {
    for (const char* kind : {"_INSERT", "_UPDATE", "_DELETE"})
        conn.Execute("DROP TRIGGER IF EXISTS " + triggerName(kind));
}

bool Present(TDbConnection& conn) {
    // A server catalogue keeps no log (others' changes will come by notification); its
    // statements must not fail either, since a failure ends the server's transaction.
    if (conn.IsServer()) return false;
    try {
        // Any error, for example an unreadable schema, is taken as having no log rather than being
        // passed on.
        return objectExists(conn, "table", kTable);
    } catch (const EDbError&) {
        return false;
    }
}

bool Ensure(TDbConnection& conn) {
    if (conn.IsServer()) return false;
    try {
        const QString table(kTable);
        // With neither rows table there is nothing to log.
        if (!objectExists(conn, "table", "MAIN_TABLE") && !HasNarrowRows(conn)) return false;
        const QString rows = rowsTable(conn);
        const QString insert = triggerName("_INSERT"), update = triggerName("_UPDATE"),
                      remove = triggerName("_DELETE");
        // A trigger counts only when it sits on the current rows table. A missing trigger gives an
        // empty tbl_name, and one left on a replaced table gives another name; both fail the
        // check.
        const auto onRows = [&](const QString& trigger) {
            return conn.ScalarValue(
                           "SELECT tbl_name FROM sqlite_master WHERE type = 'trigger' "
                           "AND name = ?",
                           {trigger})
                       .toString() == rows;
        };
        // Fast path: everything is already in place, and nothing is written.
        if (Present(conn) && objectExists(conn, "table", kPause) && onRows(insert) &&
            onRows(update) && onRows(remove))
            return true;
        // A read-only file can get nothing created, so this reports only whether an earlier log is
        // present.
        if (sqlite3_db_readonly(handle(conn), "main") == 1) return Present(conn);
        conn.BeginTransaction();
        try {
            conn.Execute("CREATE TABLE IF NOT EXISTS " + table +
                         " (SEQ INTEGER PRIMARY KEY AUTOINCREMENT, N INTEGER NOT NULL, "
                         "KIND INTEGER NOT NULL)");
            conn.Execute("CREATE TABLE IF NOT EXISTS " + kPause + " (PAUSED INTEGER)");
            // Triggers left on a rows table that was replaced went with it.
            DropTriggers(conn);
            createTriggers(conn, rows);
            conn.Commit();
        } catch (const EDbError&) {
            conn.Rollback();
            // Rethrown so the outer handler logs the error and answers by whether the log exists.
            throw;
        }
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The catalogue's change log cannot be kept:" << e.text();
        return Present(conn);
    }
}

// AUTOINCREMENT's counter in sqlite_sequence never goes back after a prune, so positions only
// grow, even when the table is empty.
qint64 Position(TDbConnection& conn) {
    return conn
        .ScalarValue("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?), 0)",
                     {QString(kTable)})
        .toLongLong();
}

bool InTransaction(TDbConnection& conn) {
    if (TPgBackend* pg = TDbConnectionInternals::Server(conn)) return pg->InTransaction();
    sqlite3* db = handle(conn);
    // For a file, autocommit being off means a transaction is open.
    return db && sqlite3_get_autocommit(db) == 0;
}

void Prune(TDbConnection& conn) {
    // Returns without doing anything on a server (no sqlite handle) and on a read-only file.
    if (!handle(conn) || sqlite3_db_readonly(handle(conn), "main") == 1) return;
    try {
        // Keeps SEQ values above max minus kKeep. For example, with max 50000 it deletes up to
        // 30000, leaving 30001..50000, which is 20000 entries.
        conn.Execute(QString("DELETE FROM %1 WHERE SEQ <= (SELECT max(SEQ) FROM %1) - %2")
                         .arg(kTable)
                         .arg(kKeep));
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The change log was not pruned:" << e.text();
    }
}

TPause::TPause(TDbConnection& conn) : conn_(conn) {
    if (!Present(conn_)) return;
    // Outside a transaction the pause gets one of its own: others must never see it.
    ownTransaction_ = sqlite3_get_autocommit(handle(conn_)) != 0;
    try {
        if (ownTransaction_) conn_.BeginTransaction();
        // The rows table is remembered so the destructor puts the triggers back on the same table.
        rows_ = rowsTable(conn_);
        // Without its triggers the table is written at full speed; they come back, in
        // the same transaction, before anyone else can see they were gone.
        try {
            // The savepoint lets a failed drop be undone without ending the enclosing transaction,
            // and the flag row is used instead.
            conn_.Execute("SAVEPOINT pellmora_pause");
            DropTriggers(conn_);
            conn_.Execute("RELEASE pellmora_pause");
            dropped_ = true;
        } catch (const EDbError& e) {
            conn_.Execute("ROLLBACK TO pellmora_pause");
            conn_.Execute("RELEASE pellmora_pause");
            qCDebug(lcCatalogue) << "Pausing the change log by its flag:" << e.text();
            // The triggers stay, but their WHEN clause sees this row and logs nothing.
            conn_.Execute("INSERT INTO " + kPause + " (PAUSED) VALUES (1)");
        }
        active_ = true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The change log cannot be paused:" << e.text();
        // Left inactive, so the destructor does nothing.
        if (ownTransaction_) conn_.Rollback();
        ownTransaction_ = false;
    }
}

// Errors are logged, not thrown, because this is a destructor. If logging cannot be restored, its
// own transaction is rolled back.
TPause::~TPause() {
    if (!active_) return;
    try {
        if (dropped_)
            createTriggers(conn_, rows_);
        else
            conn_.Execute("DELETE FROM " + kPause);
        // The mark (N 0, KIND 0) makes every reader whose position lies before it do a full
        // refresh instead of reading each row written during the pause.
        conn_.Execute(
            QString("INSERT INTO %1 (N, KIND) VALUES (0, %2)").arg(kTable).arg(kEverything));
        Prune(conn_);
        if (ownTransaction_) conn_.Commit();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The change log was not resumed:" << e.text();
        if (ownTransaction_) conn_.Rollback();
    }
}

}  // namespace changelog

namespace {

// More entries than this are read as one full refresh.
constexpr int kMostEntries = 10000;

}  // namespace

// Each notice is either "*" (everything) or a first byte followed by comma-separated record
// numbers. A first byte of 'r' means removed; anything else means changed. Parts that are not
// numbers are skipped.
void TChangeFeed::takeNotices(TDbConnection& conn) {
    TPgBackend* pg = TDbConnectionInternals::Server(conn);
    if (!pg) return;
    bool missed = false;
    const QList<QByteArray> notices = pg->TakeNotices(&missed);
    // Notices were lost, so what changed cannot be known.
    if (missed) pending_.Everything = true;
    for (const QByteArray& notice : notices) {
        if (pending_.Everything) break;
        if (notice.startsWith('*')) {
            pending_.Everything = true;
            break;
        }
        const bool removed = notice.startsWith('r');
        for (const QByteArray& number : notice.mid(1).split(',')) {
            bool ok = false;
            const qint64 n = number.toLongLong(&ok);
            if (!ok) continue;
            // Changed keeps the order in which numbers first arrived, while pendingRemoved_ keeps
            // each number's last kind. A change notice for 5 followed by "r5" leaves 5 listed
            // once, as removed.
            if (!pendingRemoved_.contains(n)) pending_.Changed << n;  // the order of arrival
            pendingRemoved_.insert(n, removed);
        }
        // More than kMostEntries distinct pending records turns into one full refresh.
        if (pendingRemoved_.size() > kMostEntries) pending_.Everything = true;
    }
    // A full refresh needs no record lists, so they are dropped to save memory.
    if (pending_.Everything) {
        pending_.Changed.clear();
        pendingRemoved_.clear();
    }
}

// On a server, it starts listening and drains what arrived, then drops everything pending, since
// all earlier state is taken as already shown.
void TChangeFeed::Reset(TDbConnection& conn) {
    if (TPgBackend* pg = TDbConnectionInternals::Server(conn)) {
        try {
            pg->Listen();
            takeNotices(conn);
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Others' changes cannot be followed:" << e.text();
        }
        pending_ = TCatalogueChanges();
        pendingRemoved_.clear();
        position_ = -1;
        return;
    }
    try {
        // The position becomes the newest entry. With no log it becomes -1, so the next Read is a
        // full refresh. data_version is taken as the baseline for OthersCommitted.
        position_ = changelog::Present(conn) ? changelog::Position(conn) : -1;
        if (!conn.IsServer()) dataVersion_ = conn.ScalarValue("PRAGMA data_version").toLongLong();
    } catch (const EDbError&) {
        position_ = -1;
    }
}

bool TChangeFeed::Lost(TDbConnection& conn) const {
    TPgBackend* pg = TDbConnectionInternals::Server(conn);
    return pg && pg->Lost();
}

bool TChangeFeed::Reconnect(TDbConnection& conn, QString* why) {
    TPgBackend* pg = TDbConnectionInternals::Server(conn);
    if (!pg) return true;
    try {
        pg->Reconnect();
        pending_.Everything = true;
        return true;
    } catch (const EDbError& e) {
        if (why) *why = e.text();
        return false;
    }
}

bool TChangeFeed::OthersCommitted(TDbConnection& conn) {
    if (conn.IsServer()) {
        takeNotices(conn);
        return !pending_.Empty();
    }
    try {
        const qint64 v = conn.ScalarValue("PRAGMA data_version").toLongLong();
        const bool changed = v != dataVersion_;
        dataVersion_ = v;
        return changed;
    } catch (const EDbError&) {
        return false;
    }
}

TCatalogueChanges TChangeFeed::Read(TDbConnection& conn) {
    TCatalogueChanges out;
    if (TPgBackend* pg = TDbConnectionInternals::Server(conn)) {
        try {
            pg->Listen();  // a feed never reset starts listening, after a full refresh
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Others' changes cannot be followed:" << e.text();
        }
        takeNotices(conn);
        out.Everything = pending_.Everything;
        // Each pending record goes to Removed or Changed according to its last notice.
        if (!out.Everything)
            for (const qint64 n : std::as_const(pending_.Changed))
                (pendingRemoved_.value(n) ? out.Removed : out.Changed) << n;
        pending_ = TCatalogueChanges();
        pendingRemoved_.clear();
        return out;
    }
    try {
        // With no position, or with the log gone, it returns a full refresh and restarts from the
        // newest entry.
        if (position_ < 0 || !changelog::Present(conn)) {
            out.Everything = true;
            Reset(conn);
            out.Position = position_;
            return out;
        }
        const qint64 oldest =
            conn.ScalarValue(QString("SELECT coalesce(min(SEQ), 0) FROM %1 WHERE SEQ > ?")
                                 .arg(changelog::kTable),
                             {position_})
                .toLongLong();
        // Entries between the last read and the oldest one kept were pruned.
        const qint64 newest = changelog::Position(conn);
        // If the position is 100 and the oldest entry above it is 150, entries 101..149 were
        // pruned, so a full refresh is needed. The same holds when more than kMostEntries new
        // entries exist. When there are no new entries, oldest is 0 and neither test fires.
        if (oldest > position_ + 1 || newest - position_ > kMostEntries) {
            out.Everything = true;
            position_ = out.Position = newest;
            return out;
        }
        // Keeps the last kind per record and the order of first sight. A record inserted and then
        // deleted ends in Removed; one deleted and then inserted again ends in Changed.
        QHash<qint64, int> last;  // each record's last kind
        QList<qint64> order;
        TDbCursor entries(conn,
                          QString("SELECT SEQ, N, KIND FROM %1 WHERE SEQ > ? ORDER BY SEQ")
                              .arg(changelog::kTable),
                          {position_});
        qint64 seen = position_;
        while (entries.Next()) {
            seen = entries.Int(0);
            const int kind = static_cast<int>(entries.Int(2));
            // Kind 0 is a TPause mark, carrying N 0.
            if (kind == 0) out.Everything = true;
            const qint64 n = entries.Int(1);
            if (!last.contains(n)) order << n;
            last.insert(n, kind);
        }
        // The position moves to the last SEQ read, even when the result is a full refresh.
        position_ = out.Position = seen;
        // Kept short by whoever reads it: a write of ours now and then.
        const qint64 first =
            conn.ScalarValue(QString("SELECT coalesce(min(SEQ), 0) FROM %1").arg(changelog::kTable))
                .toLongLong();
        // Prunes only when the oldest entry lies more than kKeep + kKeep/4 (25000) behind the
        // newest, so prunes come in batches. For example, with newest 30000 and first 4000, it
        // prunes down to 10001..30000.
        if (first > 0 && first < newest - changelog::kKeep - changelog::kKeep / 4)
            changelog::Prune(conn);
        if (out.Everything) return out;
        for (const qint64 n : order) (last.value(n) == 3 ? out.Removed : out.Changed) << n;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The change log cannot be read:" << e.text();
        // On any error the result is a full refresh, and the position is not moved.
        out = TCatalogueChanges();
        out.Everything = true;
    }
    return out;
}

}  // namespace pellmora
