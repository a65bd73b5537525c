/*
 * Records, inside a file catalogue, the volume each record's file lies on and the file's path
 * relative to that volume. Two tables hold this: one row per volume keyed by VOLUME_KEY, and one
 * row per record N pointing at a volume row. Ensure creates the tables, Remember and RememberFile
 * store locations, and the query functions read them back. NoteMounted and FollowMounted update
 * volume data and record paths from what is mounted now. TEnrichment drives the work: Start runs
 * those two once, then Step calls EnrichSome batch by batch until it returns -1. These functions
 * catch the engine's errors themselves, log them, and return false, empty, 0 or -1.
 */
#include "catalogue/CatalogueVolumes.h"

#include <QFileInfo>

#include "catalogue/CatalogueStorage.h"
#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"
#include "platform/Logging.h"

namespace pellmora {

namespace cataloguevolumes {

namespace {

// LAST_SEEN is written and parsed with this same format, so stored times read back unchanged.
const char kDateFormat[] = "yyyy-MM-dd HH:mm:ss";

bool tablesPresent(TDbConnection& conn) {
    // Both tables must exist: a database holding only one of them counts as having neither.
    return conn.ScalarValue(
                   "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)",
                   {QString(kVolumesTable), QString(kRecordsTable)})
               .toInt() == 2;
}

// first is the column of VOLUME_KEY, and the next seven follow kVolumeColumns; VolumeOfRecord
// passes 1 because its column 0 is RELATIVE_PATH. A NULL size becomes -1.
TStoredVolume volumeFrom(const TDbCursor& c, int first) {
    TStoredVolume v;
    v.key = c.Text(first);
    v.uuid = c.Text(first + 1);
    v.label = c.Text(first + 2);
    v.fsType = c.Text(first + 3);
    v.size = c.IsNull(first + 4) ? -1 : c.Int(first + 4);
    v.lastMountPoint = c.Text(first + 5);
    v.lastSeen = QDateTime::fromString(c.Text(first + 6), kDateFormat);
    v.ownLabel = c.Text(first + 7);
    return v;
}

// The order here must match the offsets in volumeFrom and the records count read at column 8 in
// Volumes.
const char kVolumeColumns[] =
    "v.VOLUME_KEY, v.UUID, v.LABEL, v.FS_TYPE, v.VOLUME_SIZE, v.LAST_MOUNT_POINT, v.LAST_SEEN, "
    "v.OWN_LABEL";

bool usable(TDbConnection& conn) {
    return conn.Connected() && !conn.IsServer() && tablesPresent(conn);
}

}  // namespace

bool Ensure(TDbConnection& conn) {
    // Existing tables return true even for a read-only file; a read-only file without them returns
    // false. IF NOT EXISTS lets a half-made pair be completed.
    if (!conn.Connected() || conn.IsServer()) return false;
    try {
        if (tablesPresent(conn)) return true;
        if (sqlite3_db_readonly(TDbConnectionInternals::Handle(conn), "main") == 1) return false;
        conn.Execute(QString("CREATE TABLE IF NOT EXISTS ") + kVolumesTable +
                     " (VOLUME_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "VOLUME_KEY TEXT NOT NULL UNIQUE, UUID TEXT, LABEL TEXT, FS_TYPE TEXT, "
                     "VOLUME_SIZE INTEGER, LAST_MOUNT_POINT TEXT, LAST_SEEN TEXT, OWN_LABEL TEXT)");
        // N is never reused (AUTOINCREMENT), so the row of a deleted record
        // names no other record.
        conn.Execute(QString("CREATE TABLE IF NOT EXISTS ") + kRecordsTable +
                     " (N INTEGER PRIMARY KEY, VOLUME_ID INTEGER NOT NULL, "
                     "RELATIVE_PATH TEXT NOT NULL)");
        // The index serves the lookups by volume in Forget, in the counts of Volumes and in the
        // joins of FollowMounted.
        conn.Execute(QString("CREATE INDEX IF NOT EXISTS ") + kRecordsTable + "_VOLUME ON " +
                     kRecordsTable + " (VOLUME_ID)");
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The catalogue cannot keep its volumes:" << e.text();
        return false;
    }
}

bool Remember(TDbConnection& conn, qint64 n, const VolumePath& at, const QDateTime& seen) {
    const QString key = at.volume.Key();
    if (key.isEmpty() || !conn.Connected() || conn.IsServer()) return false;
    try {
        if (!tablesPresent(conn)) return false;
        // A size of -1, meaning unknown, is stored as NULL.
        const QVariant size = at.volume.size >= 0 ? QVariant(at.volume.size) : QVariant();
        conn.ExecuteCached(
            QString("INSERT OR IGNORE INTO ") + kVolumesTable + " (VOLUME_KEY) VALUES (?)", {key});
        conn.ExecuteCached(QString("UPDATE ") + kVolumesTable +
                               " SET UUID = ?, LABEL = ?, FS_TYPE = ?, VOLUME_SIZE = ?, "
                               "LAST_MOUNT_POINT = ?, LAST_SEEN = ? WHERE VOLUME_KEY = ?",
                           {at.volume.uuid, at.volume.label, at.volume.fsType, size,
                            at.volume.mountPoint, seen.toString(kDateFormat), key});
        // Rows are keyed on N, so remembering a record again replaces its volume and path.
        conn.ExecuteCached(QString("INSERT OR REPLACE INTO ") + kRecordsTable +
                               " (N, VOLUME_ID, RELATIVE_PATH) SELECT ?, VOLUME_ID, ? FROM " +
                               kVolumesTable + " WHERE VOLUME_KEY = ?",
                           {n, at.relativePath, key});
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The volume of record" << n << "was not stored:" << e.text();
        return false;
    }
}

bool RememberFile(TDbConnection& conn, const TVolumes& volumes, qint64 n, const QString& path) {
    // Only absolute paths are accepted, and a path Locate cannot place returns false; the time
    // stored is the current time.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute()) return false;
    const std::optional<VolumePath> at = volumes.Locate(path);
    return at && Remember(conn, n, *at, QDateTime::currentDateTime());
}

std::optional<TRecordVolume> VolumeOfRecord(TDbConnection& conn, qint64 n) {
    if (!conn.Connected() || conn.IsServer()) return std::nullopt;
    try {
        if (!tablesPresent(conn)) return std::nullopt;
        TDbCursor c(conn,
                    QString("SELECT r.RELATIVE_PATH, ") + kVolumeColumns + " FROM " +
                        kRecordsTable + " r JOIN " + kVolumesTable +
                        " v ON v.VOLUME_ID = r.VOLUME_ID WHERE r.N = ?",
                    {n});
        if (!c.Next()) return std::nullopt;
        return TRecordVolume{volumeFrom(c, 1), c.Text(0)};
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The volume of record" << n << "cannot be read:" << e.text();
        return std::nullopt;
    }
}

QList<TStoredVolume> Volumes(TDbConnection& conn) {
    QList<TStoredVolume> out;
    if (!conn.Connected() || conn.IsServer()) return out;
    try {
        if (!tablesPresent(conn)) return out;
        // Rows of deleted records do not count.
        const QString rows = HasNarrowRows(conn) ? "MAIN_TABLE_ROWS" : "MAIN_TABLE";
        TDbCursor c(conn, QString("SELECT ") + kVolumeColumns + ", (SELECT count(*) FROM " +
                              kRecordsTable + " r JOIN " + rows +
                              " m ON m.N = r.N WHERE r.VOLUME_ID = v.VOLUME_ID) "
                              "FROM " +
                              kVolumesTable + " v ORDER BY v.LABEL, v.VOLUME_KEY");
        while (c.Next()) {
            TStoredVolume v = volumeFrom(c, 0);
            // The count comes after the eight volume columns.
            v.records = c.Int(8);
            out << v;
        }
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The catalogue's volumes cannot be read:" << e.text();
    }
    return out;
}

QHash<qint64, QString> RecordVolumeKeys(TDbConnection& conn) {
    QHash<qint64, QString> out;
    try {
        if (!usable(conn)) return out;
        TDbCursor c(conn, QString("SELECT r.N, v.VOLUME_KEY FROM ") + kRecordsTable + " r JOIN " +
                              kVolumesTable + " v ON v.VOLUME_ID = r.VOLUME_ID");
        while (c.Next()) out.insert(c.Int(0), c.Text(1));
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The records' volumes cannot be read:" << e.text();
    }
    return out;
}

bool Rename(TDbConnection& conn, const QString& key, const QString& label) {
    try {
        if (!usable(conn)) return false;
        // After cleaning and trimming, an empty label stores NULL, which clears the user's own
        // label. An unknown key still returns true.
        const QString clean = TVolumes::CleanLabel(label.toUtf8()).trimmed();
        conn.Execute(QString("UPDATE ") + kVolumesTable + " SET OWN_LABEL = ? WHERE VOLUME_KEY = ?",
                     {clean.isEmpty() ? QVariant() : QVariant(clean), key});
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The volume was not renamed:" << e.text();
        return false;
    }
}

bool Forget(TDbConnection& conn, const QString& key) {
    try {
        if (!usable(conn)) return false;
        // Record rows are deleted first, while their subquery can still find the volume's row.
        conn.Execute(QString("DELETE FROM ") + kRecordsTable + " WHERE VOLUME_ID IN (SELECT " +
                         "VOLUME_ID FROM " + kVolumesTable + " WHERE VOLUME_KEY = ?)",
                     {key});
        conn.Execute(QString("DELETE FROM ") + kVolumesTable + " WHERE VOLUME_KEY = ?", {key});
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The volume was not forgotten:" << e.text();
        return false;
    }
}

int NoteMounted(TDbConnection& conn, const TVolumes& volumes, const QDateTime& seen) {
    int noted = 0;
    try {
        if (!usable(conn) || sqlite3_db_readonly(TDbConnectionInternals::Handle(conn), "main") == 1)
            return 0;
        for (const VolumeIdentity& v : volumes.KnownVolumes()) {
            conn.ExecuteCached(QString("UPDATE ") + kVolumesTable +
                                   " SET LAST_MOUNT_POINT = ?, LAST_SEEN = ? WHERE VOLUME_KEY = ?",
                               {v.mountPoint, seen.toString(kDateFormat), v.Key()});
            // changes() counts the rows the last UPDATE touched, so a mounted volume the catalogue
            // does not know adds 0. After an error the count so far is returned.
            noted += conn.ScalarValue("SELECT changes()").toInt();
        }
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The mounted volumes were not noted:" << e.text();
    }
    return noted;
}

int FollowMounted(TDbConnection& conn, const TVolumes& volumes) {
    int moved = 0;
    try {
        if (!usable(conn) || sqlite3_db_readonly(TDbConnectionInternals::Handle(conn), "main") == 1)
            return 0;
        // The mount points of each mounted volume: a path under any of them is
        // reachable as it is (a volume may be mounted at two places).
        QHash<QString, QStringList> placesOf;
        for (const MountEntry& e : volumes.Mounts()) {
            // Pseudo file systems and mounts with no identity key are left out.
            if (TVolumes::IsPseudoFileSystem(e.fsType)) continue;
            const QString key = volumes.IdentityOf(e).Key();
            if (!key.isEmpty()) placesOf[key] << e.mountPoint;
        }
        const auto under = [](const QString& path, const QStringList& places) {
            for (const QString& p : places)
                if (p == "/" || path == p || path.startsWith(p + '/')) return true;
            return false;
        };
        QList<QPair<qint64, QString>> changes;
        for (auto it = placesOf.cbegin(); it != placesOf.cend(); ++it) {
            TDbCursor c(conn,
                        QString("SELECT m.N, m.HDD_FULLNAME, r.RELATIVE_PATH FROM ") +
                            kRecordsTable + " r JOIN " + kVolumesTable +
                            " v ON v.VOLUME_ID = r.VOLUME_ID JOIN MAIN_TABLE m ON m.N = r.N "
                            "WHERE v.VOLUME_KEY = ? AND m.ISON_HDD <> 0",
                        {it.key()});
            while (c.Next()) {
                const QString old = c.Text(1);
                // A record whose old path is still reachable is left as it is; only records still
                // marked on disk are examined.
                if (under(old, it.value())) continue;
                const QString now = volumes.MountedPathOf(it.key(), c.Text(2));
                if (!now.isEmpty() && now != old) changes.append({c.Int(0), now});
            }
        }
        // All changes are gathered before any write, so no cursor over MAIN_TABLE is open while it
        // is updated.
        if (changes.isEmpty()) return 0;
        // The function opens its own transaction only outside one; otherwise its writes join the
        // caller's transaction.
        const bool own = sqlite3_get_autocommit(TDbConnectionInternals::Handle(conn)) != 0;
        if (own) conn.BeginTransaction();
        try {
            for (const auto& [n, path] : changes)
                conn.ExecuteCached("UPDATE MAIN_TABLE SET HDD_FULLNAME = ? WHERE N = ?", {path, n});
            if (own) conn.Commit();
        } catch (const EDbError&) {
            if (own) conn.Rollback();
            throw;
        }
        // moved is set only after every update succeeded; a rollback leaves it 0.
        moved = changes.size();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The records of a volume mounted elsewhere were not moved:"
                               << e.text();
    }
    return moved;
}

qint64 EnrichSome(TDbConnection& conn, const TVolumes& volumes, qint64 afterN, int limit) {
    try {
        if (!usable(conn) || sqlite3_db_readonly(TDbConnectionInternals::Handle(conn), "main") == 1)
            return -1;
        QList<QPair<qint64, QString>> files;
        {
            // The batch is the next records after afterN, by N, that are on disk and have no
            // volume row yet, at most limit of them. The braces close the cursor before the
            // writes.
            TDbCursor c(conn,
                        QString("SELECT m.N, m.HDD_FULLNAME FROM MAIN_TABLE m WHERE m.N > ? AND "
                                "m.ISON_HDD <> 0 AND NOT EXISTS (SELECT 1 FROM ") +
                            kRecordsTable + " r WHERE r.N = m.N) ORDER BY m.N LIMIT ?",
                        {afterN, limit});
            while (c.Next()) files.append({c.Int(0), c.Text(1)});
        }
        if (files.isEmpty()) return -1;
        // One commit for the lot, unless the caller's transaction holds them.
        const bool own = sqlite3_get_autocommit(TDbConnectionInternals::Handle(conn)) != 0;
        if (own) conn.BeginTransaction();
        try {
            for (const auto& [n, path] : files)
                if (!path.isEmpty() && QFileInfo::exists(path))
                    RememberFile(conn, volumes, n, path);
            if (own) conn.Commit();
        } catch (const EDbError&) {
            if (own) conn.Rollback();
            throw;
        }
        // This is the last N read, whether or not its file was found, so the next call moves past
        // it. For example, afterN 0 with limit 500 over records 1–500 returns 500.
        return files.last().first;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "The records' volumes were not read:" << e.text();
        return -1;
    }
}

void TEnrichment::Start() {
    // Enrichment starts again from the first record, with the volume list refreshed before it is
    // used.
    after_ = 0;
    volumes_.Refresh();
    NoteMounted(conn_, volumes_, QDateTime::currentDateTime());
    FollowMounted(conn_, volumes_);
}

bool TEnrichment::Step(int limit) {
    // -1 means there are no records left or an error occurred; after it, Step does nothing until
    // Start runs again.
    if (after_ < 0) return false;
    after_ = EnrichSome(conn_, volumes_, after_, limit);
    return after_ >= 0;
}

}  // namespace cataloguevolumes

}  // namespace pellmora
