#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace pellmora {

class TDbConnection;

// A small log of the record rows that changed, filled by triggers on the rows
// table, so every writer counts (older builds, the command line, any SQL shell).
// Whole-catalogue work of ours writes one "everything" mark instead of a row per
// record. The log is a table and triggers of their own: builds that do not know
// them read and write the catalogue as before.
namespace changelog {

constexpr const char* kTable = "PELLMORA_CHANGES";
// How many entries stay after a prune.
constexpr qint64 kKeep = 20000;

// Creates the log and its triggers on the rows table when they are missing and
// the catalogue is writable. False when the catalogue has no log (read-only, or it
// could not be made). Call again after the rows table was replaced.
bool Ensure(TDbConnection& conn);
// The log exists in the open catalogue.
bool Present(TDbConnection& conn);
// The newest entry's position (0 when none was ever written).
qint64 Position(TDbConnection& conn);
// This connection has a transaction open (long work is running).
bool InTransaction(TDbConnection& conn);
// Takes the log's triggers off the rows table (Ensure puts them back); the log
// stays. Throws EDbError.
void DropTriggers(TDbConnection& conn);
// Drops all but the newest kKeep entries.
void Prune(TDbConnection& conn);

// While one lives, this connection's row changes are not logged one by one; at its
// end one "everything" mark is written. Outside a transaction it holds one of its
// own from start to end, so others never see the pause.
class TPause {
public:
    explicit TPause(TDbConnection& conn);
    ~TPause();
    TPause(const TPause&) = delete;
    TPause& operator=(const TPause&) = delete;

private:
    TDbConnection& conn_;
    bool active_ = false;
    bool ownTransaction_ = false;
    bool dropped_ = false;  // the triggers are off, else the pause flag is set
    QString rows_;
};

}  // namespace changelog

// What changed since a position of the log.
struct TCatalogueChanges {
    bool Everything = false;  // a full refresh: no log, pruned past, or a whole-catalogue mark
    QList<qint64> Changed;    // added or changed records, each once
    QList<qint64> Removed;    // deleted records, each once
    qint64 Position = 0;      // where the next read starts
    bool Empty() const { return !Everything && Changed.isEmpty() && Removed.isEmpty(); }
};

// Follows the log of one connection's catalogue: what others committed (seen
// through PRAGMA data_version) and what this connection wrote. On a server the
// rows table's triggers notify every listening client, this one included.
class TChangeFeed {
public:
    // Starts from now: everything before is taken as shown.
    void Reset(TDbConnection& conn);
    // Goes on from a position read earlier (a catalogue file's log only).
    void ResumeAt(qint64 position) { position_ = position; }
    // True when another connection committed since the last call: cheap, for a timer.
    bool OthersCommitted(TDbConnection& conn);
    // The changes since the last read; the position moves past them.
    TCatalogueChanges Read(TDbConnection& conn);
    // A server catalogue whose connection the server closed.
    bool Lost(TDbConnection& conn) const;
    // Connects to the server again; false with the reason when it does not answer.
    // Notices sent meanwhile are lost: the next Read is a full refresh.
    bool Reconnect(TDbConnection& conn, QString* why);

private:
    // Adds the server's notices received so far to pending_.
    void takeNotices(TDbConnection& conn);
    qint64 position_ = -1;  // -1: no log when last reset
    qint64 dataVersion_ = -1;
    TCatalogueChanges pending_;           // a server's notices not read yet
    QHash<qint64, bool> pendingRemoved_;  // each pending record's last notice
};

}  // namespace pellmora
