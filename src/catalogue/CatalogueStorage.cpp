/*
 * Decides which storage work an open file catalogue needs and carries out the conversion or
 * packing, each followed by a VACUUM compaction. A server catalogue always reports no narrow rows,
 * no newer layout and no work. ConvertStorage and PackStorage hand the raw engine handle to the
 * layout code and keep the row total from its progress calls. compactReporting then reuses that
 * total during the compaction, so the same report keeps being repeated.
 */
#include "catalogue/CatalogueStorage.h"

#include <QElapsedTimer>
#include <string>

#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"
#include "catalogue/StorageLayout.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Free pages are compacted away only when they are a large part of a file of some size.
constexpr qint64 kCompactFromPages = 1024;
// Below this many records a dictionary saves less than it weighs.
constexpr qint64 kDictionaryFromRows = 1000;

// The text table must hold at least kDictionaryFromRows records: 1000 gives true, 999 gives false.
bool worthADictionary(TDbConnection& conn) {
    return conn.ScalarValue(QString("SELECT count(*) FROM ") + layout::kMainTable +
                            layout::kTextSuffix)
               .toLongLong() >= kDictionaryFromRows;
}

// Compacts, repeating the last report now and then, so that the window showing it
// stays painted.
void compactReporting(TDbConnection& conn, sqlite3* db, qint64 rows,
                      const std::function<void(qint64, qint64)>& progress);

}  // namespace

bool HasNarrowRows(TDbConnection& conn, const QString& schema) {
    // A server keeps long texts apart by itself.
    if (conn.IsServer()) return false;
    // Only the view named kMainTable together with its rows table makes the count 2; a wide table
    // of that name, or either object alone, gives a lower count and false.
    return conn.ScalarValue(
                   "SELECT count(*) FROM " + schema +
                       ".sqlite_master WHERE (type = 'view' AND name = ?) OR (type = "
                       "'table' AND name = ?)",
                   {QString(layout::kMainTable), QString(layout::kMainTable) + layout::kRowsSuffix})
               .toInt() == 2;
}

QString NewerLayoutMessage(TDbConnection& conn) {
    if (conn.IsServer()) return {};
    // user_version holds the layout number: a value equal to or below kNewestLayout gives an empty
    // string, and a higher value gives a message naming both numbers.
    const qint64 layoutVersion = conn.ScalarValue("PRAGMA user_version").toLongLong();
    if (layoutVersion <= layout::kNewestLayout) return {};
    return QString(
               "This catalogue was saved by a newer version of Pellmora, which stores it in a "
               "way this version does not know (layout %1; this version knows layouts up to "
               "%2). Open it with the newer version.")
        .arg(layoutVersion)
        .arg(layout::kNewestLayout);
}

StorageWork StorageWorkOf(TDbConnection& conn) {
    if (conn.IsServer()) return StorageWork::None;
    const QString type = conn.ScalarValue("SELECT type FROM sqlite_master WHERE name = ?",
                                          {QString(layout::kMainTable)})
                             .toString();
    const qint64 layoutVersion = conn.ScalarValue("PRAGMA user_version").toLongLong();
    // The checks run in order: a wide table at kWideRows is converted, and narrow rows at
    // kNarrowRows with enough texts are packed. Compaction is considered only for a view at the
    // narrow or dictionary layout.
    if (type == "table" && layoutVersion == layout::kWideRows) return StorageWork::Convert;
    if (type == "view" && layoutVersion == layout::kNarrowRows && worthADictionary(conn))
        return StorageWork::Pack;
    if (type != "view" ||
        (layoutVersion != layout::kNarrowRows && layoutVersion != layout::kDictionaryRows))
        return StorageWork::None;
    const qint64 pages = conn.ScalarValue("PRAGMA page_count").toLongLong();
    const qint64 free = conn.ScalarValue("PRAGMA freelist_count").toLongLong();
    // More than half the pages must be free in a file of at least 1024 pages. With 2000 pages,
    // 1001 free pages gives 2002 > 2000 and Compact, while 1000 free pages gives None; a 1000-page
    // file is never compacted.
    return pages >= kCompactFromPages && free * 2 > pages ? StorageWork::Compact
                                                          : StorageWork::None;
}

void ConvertStorage(TDbConnection& conn, const std::function<void(qint64, qint64)>& progress) {
    sqlite3* db = TDbConnectionInternals::Handle(conn);
    // A closed connection has no handle.
    if (!db) throw EDbError("Operation is not allowed when the object is closed.");
    std::string why;
    qint64 rows = 0;
    const bool ok = layout::ConvertToNarrow(
        db,
        [&](long long done, long long total) {
            // The last total seen is kept so that compaction can report it as finished rows.
            rows = total;
            if (progress) progress(done, total);
        },
        &why);
    // A failed conversion throws before any compaction, carrying the layout code's reason.
    if (!ok) throw EDbError(QString::fromStdString(why));
    // Enough records to train on: packed with a dictionary at once, then one compaction.
    if (worthADictionary(conn) && !layout::PackWithDictionary(db, {}, &why))
        qCWarning(lcCatalogue) << "The texts were not packed with a dictionary:" << why.c_str();
    compactReporting(conn, db, rows, progress);
}

void PackStorage(TDbConnection& conn, const std::function<void(qint64, qint64)>& progress) {
    sqlite3* db = TDbConnectionInternals::Handle(conn);
    if (!db) throw EDbError("Operation is not allowed when the object is closed.");
    std::string why;
    qint64 rows = 0;
    const bool ok = layout::PackWithDictionary(
        db,
        [&](long long done, long long total) {
            rows = total;
            if (progress) progress(done, total);
        },
        &why);
    // On failure nothing is compacted.
    if (!ok) throw EDbError(QString::fromStdString(why));
    compactReporting(conn, db, rows, progress);
}

namespace {

void compactReporting(TDbConnection& conn, sqlite3* db, qint64 rows,
                      const std::function<void(qint64, qint64)>& progress) {
    // The handler receives only a void pointer, so the report and its timer travel together in
    // this struct on the stack.
    struct Pulse {
        std::function<void()> report;
        QElapsedTimer clock;
    } pulse{[&] {
                if (progress) progress(rows, rows);
            },
            {}};
    pulse.clock.start();
    // The engine calls the handler about every 20000 virtual machine instructions. The report
    // repeats at most every 100 ms, and returning 0 lets VACUUM go on.
    sqlite3_progress_handler(
        db, 20000,
        [](void* p) {
            auto* pulse = static_cast<Pulse*>(p);
            if (pulse->clock.elapsed() >= 100) {
                pulse->report();
                pulse->clock.restart();
            }
            return 0;
        },
        &pulse);
    try {
        CompactStorage(conn);
    } catch (const EDbError&) {
        // The handler points at the stack Pulse, so it is removed on both the error path and the
        // normal path before Pulse goes away.
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

}  // namespace

void CompactStorage(TDbConnection& conn) { conn.Execute("VACUUM"); }

}  // namespace pellmora
