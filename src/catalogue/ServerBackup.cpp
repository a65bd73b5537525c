/*
 * Copies a server catalogue into a new catalogue file. An empty catalogue is first written under a
 * temporary sibling name, opened exclusively and filled inside one transaction, table by table,
 * with the columns both sides share. A read-only repeatable-read transaction on the server shows
 * every table as of one moment. Only after the commit and the storage conversion does the
 * temporary file take the target's place, so a stopped or failed backup leaves the target as it
 * was.
 */
#include "catalogue/ServerBackup.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/CatalogueStorage.h"
#include "catalogue/DbEngine.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Names of the file's own tables. The escaped LIKE leaves out the engine's internal tables, whose
// names begin with "sqlite_" with a literal underscore.
QStringList fileTables(TDbConnection& file) {
    QStringList names;
    TDbCursor c(file,
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                "'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (c.Next()) names << c.Text(0);
    return names;
}

// Field 1 of each table_info row is the column's name. It is upper-cased so that the file's and
// the server's lists compare whatever case each one reports.
QStringList columnsOf(TDbConnection& conn, const QString& table) {
    QStringList names;
    TDbQuery q(conn, "PRAGMA table_info(" + table + ")");
    q.Open();
    for (; !q.Eof(); q.Next()) names << q.Fields(1).AsString().toUpper();
    return names;
}

QString quotedList(const QStringList& names) {
    QStringList q;
    for (const QString& n : names) q << '"' + n + '"';
    return q.join(", ");
}

struct ServerReadTransaction {
    explicit ServerReadTransaction(TDbConnection& c) : conn(c) {
        // Every table as of one moment, whatever other clients commit meanwhile.
        conn.Execute("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    }
    // The read changed nothing, so it is always rolled back. A failure here is logged rather than
    // thrown out of a destructor.
    ~ServerReadTransaction() {
        try {
            conn.Rollback();
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Cannot end the backup's read:" << e.text();
        }
    }
    TDbConnection& conn;
};

}  // namespace

// Falls back to the user name, then to "server". Each character other than a letter, digit, '-',
// '_' or '.' becomes '_', and a leading dot gets '_' in front: for example "my db" gives
// "my_db.pmc" and ".x" gives "_.x.pmc".
QString ServerBackupFileName(const TDbConnection& server) {
    QString name = server.Property("Database");
    if (name.isEmpty()) name = server.Property("User ID");
    if (name.isEmpty()) name = "server";
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == '-' || c == '_' || c == '.')) c = '_';
    if (name.startsWith('.')) name.prepend('_');
    return name + ".pmc";
}

bool BackupServerCatalogue(TDbConnection& server, const QString& target,
                           const std::function<bool(qint64, qint64)>& progress, QString* why) {
    // What a backup killed half-way left here goes; one still being written stays.
    const QFileInfo placed(target);
    sweepLeftovers(placed.absolutePath(), placed.fileName());
    TempSibling part(target);
    if (!part.ok()) {
        *why = part.error();
        return false;
    }
    try {
        WriteEmptyCatalogue(part.path());
        // The engine locks the file it opens, which keeps sweeps away from it meanwhile.
        part.unlock();
        TDbConnection file;
        file.SetConnectionString(BuildJetConnectionString(part.path()));
        file.Mode = ShareMode::Exclusive;
        file.Open();
        file.BeginTransaction();

        // Declared after file, so it is destroyed first: on every return the server's read ends
        // before the file connection is closed.
        const ServerReadTransaction read(server);
        struct Copy {
            QString table;
            QStringList columns;
        };
        QList<Copy> copies;
        qint64 total = 0;
        // Only tables of the empty catalogue's own schema are copied, and only with the columns
        // the server also has. A table that shares no column is skipped. Totals are counted inside
        // the snapshot, so they match the rows the copy reads.
        for (const QString& table : fileTables(file)) {
            if (!server.HasTable(table)) continue;
            const QStringList there = columnsOf(server, table);
            QStringList columns;
            for (const QString& c : columnsOf(file, table))
                if (there.contains(c)) columns << c;
            if (columns.isEmpty()) continue;
            copies.append({table, columns});
            total += server.ScalarValue("SELECT count(*) FROM \"" + table + "\"").toLongLong();
        }
        qint64 done = 0;
        if (progress && !progress(done, total)) {
            *why = "Stopped.";
            file.Rollback();
            return false;
        }
        for (const Copy& copy : std::as_const(copies)) {
            const QString list = quotedList(copy.columns);
            QStringList marks;
            for (int i = 0; i < copy.columns.size(); ++i) marks << "?";
            const QString insert = "INSERT INTO \"" + copy.table + "\" (" + list + ") VALUES (" +
                                   marks.join(", ") + ")";
            TDbCursor rows(server, "SELECT " + list + " FROM \"" + copy.table + "\"");
            QVariantList values;
            while (rows.Next()) {
                values.clear();
                for (int i = 0; i < copy.columns.size(); ++i) values << rows.Value(i);
                file.ExecuteCached(insert, values);
                ++done;
                // (done & 1023) == 0 asks every 1024 rows, at 1024, 2048 and so on. A false answer
                // rolls the file back and returns before the target is touched.
                if (progress && (done & 1023) == 0 && !progress(done, total)) {
                    *why = "Stopped.";
                    file.Rollback();
                    return false;
                }
            }
        }
        file.Commit();
        // Stored as the file engine stores every catalogue it opens.
        ConvertStorage(file, {});
        file.Close();
        if (progress) progress(done, total);
    } catch (const EDbError& e) {
        *why = e.text();
        return false;
    }
    QString error;
    // Only here does the finished copy replace the target, with mode 0600 so that only its owner
    // can read and write it.
    if (!part.commit(0600, false, &error)) {
        *why = error;
        return false;
    }
    return true;
}

}  // namespace pellmora
