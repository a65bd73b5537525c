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

}  // namespace

bool HasNarrowRows(TDbConnection& conn, const QString& schema) {
    // A server keeps long texts apart by itself.
    if (conn.IsServer()) return false;
    return conn.ScalarValue(
                   "SELECT count(*) FROM " + schema +
                       ".sqlite_master WHERE (type = 'view' AND name = ?) OR (type = "
                       "'table' AND name = ?)",
                   {QString(layout::kMainTable), QString(layout::kMainTable) + layout::kRowsSuffix})
               .toInt() == 2;
}

StorageWork StorageWorkOf(TDbConnection& conn) {
    if (conn.IsServer()) return StorageWork::None;
    const QString type = conn.ScalarValue("SELECT type FROM sqlite_master WHERE name = ?",
                                          {QString(layout::kMainTable)})
                             .toString();
    const qint64 layoutVersion = conn.ScalarValue("PRAGMA user_version").toLongLong();
    if (type == "table" && layoutVersion == layout::kWideRows) return StorageWork::Convert;
    if (type != "view" || layoutVersion != layout::kNarrowRows) return StorageWork::None;
    const qint64 pages = conn.ScalarValue("PRAGMA page_count").toLongLong();
    const qint64 free = conn.ScalarValue("PRAGMA freelist_count").toLongLong();
    return pages >= kCompactFromPages && free * 2 > pages ? StorageWork::Compact
                                                          : StorageWork::None;
}

void ConvertStorage(TDbConnection& conn, const std::function<void(qint64, qint64)>& progress) {
    sqlite3* db = TDbConnectionInternals::Handle(conn);
    if (!db) throw EDbError("Operation is not allowed when the object is closed.");
    std::string why;
    qint64 rows = 0;
    const bool ok = layout::ConvertToNarrow(
        db,
        [&](long long done, long long total) {
            rows = total;
            if (progress) progress(done, total);
        },
        &why);
    if (!ok) throw EDbError(QString::fromStdString(why));
    // The compaction says nothing while it runs: the last report is repeated
    // now and then, so that the window showing it stays painted.
    struct Pulse {
        std::function<void()> report;
        QElapsedTimer clock;
    } pulse{[&] {
                if (progress) progress(rows, rows);
            },
            {}};
    pulse.clock.start();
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
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

void CompactStorage(TDbConnection& conn) { conn.Execute("VACUUM"); }

}  // namespace pellmora
