#pragma once

// Helpers shared by the engine's source files; not part of its interface.
#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

#include "catalogue/DbEngine.h"
#include "catalogue/PgEngine.h"

namespace pellmora {

bool sameName(const QString& a, const QString& b);
QString sqlQuoteName(const QString& name);
QString dateText(const QDateTime& dt);

struct TDbConnection::Impl {
    sqlite3* db = nullptr;
    QHash<QString, sqlite3_stmt*> cache;
    // Set instead of db when the connection is to a catalogue server.
    std::unique_ptr<TPgBackend> pg;
};

// What the engine's own files reach inside a connection.
struct TDbConnectionInternals {
    static sqlite3* Handle(const TDbConnection& c) { return c.d_->db; }
    // The server engine, or null for a catalogue file.
    static TPgBackend* Server(const TDbConnection& c) { return c.d_->pg.get(); }
    // A prepared statement with its parameters bound; the caller finalizes it.
    static sqlite3_stmt* Prepare(TDbConnection& c, const QString& sql,
                                 const QVariantList& params = {});
    // Cached prepared statement, reset and unbound; owned by the connection.
    static sqlite3_stmt* Cached(TDbConnection& c, const QString& sql);
    // Runs a cached statement with params to its end.
    static void ExecuteCached(TDbConnection& c, const QString& sql, const QVariantList& params);
};

// Binds values to a statement's "?" parameters in order.
void BindValues(sqlite3_stmt* stmt, const QVariantList& values);
QVariant ColumnValue(sqlite3_stmt* stmt, int col);

}  // namespace pellmora
