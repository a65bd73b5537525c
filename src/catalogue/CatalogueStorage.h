#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace pellmora {

class TDbConnection;

// What the storage of an open catalogue needs (see StorageLayout.h).
enum class StorageWork {
    None,
    Convert,  // MAIN_TABLE is one wide table: store it in narrow rows
    Compact,  // narrow rows, but most of the file is free pages left by a conversion
    // narrow rows whose long texts are packed one by one: train a dictionary on them
    // and pack them with it
    Pack,
};

// Empty when this build can use the catalogue's storage; otherwise what to tell the
// user: a newer build stored it in a layout this one does not know.
QString NewerLayoutMessage(TDbConnection& conn);

// True when MAIN_TABLE of the given schema ("main", or an attached one) is stored
// in narrow rows: the view over its rows table. Throws EDbError.
bool HasNarrowRows(TDbConnection& conn, const QString& schema = QStringLiteral("main"));

// Throws EDbError when the catalogue cannot be read.
StorageWork StorageWorkOf(TDbConnection& conn);

// Stores MAIN_TABLE in narrow rows, in one transaction, reporting (done, total)
// rows as it goes; then gives the old table's pages back to the file system.
// The catalogue should be open exclusively. Throws EDbError: the file is then
// as it was, or converted but not yet compacted.
void ConvertStorage(TDbConnection& conn, const std::function<void(qint64, qint64)>& progress);

// Packs the long texts of narrow rows with a dictionary trained on them, in one
// transaction, then compacts. Throws EDbError: the file is then as it was, or
// packed but not yet compacted.
void PackStorage(TDbConnection& conn, const std::function<void(qint64, qint64)>& progress);

// Rewrites the catalogue without its free pages (atomic, like every commit).
void CompactStorage(TDbConnection& conn);

}  // namespace pellmora
