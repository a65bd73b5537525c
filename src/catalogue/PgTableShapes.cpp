// The server engine's descriptions of tables, read once per session.
#include <QRegularExpression>

#include "catalogue/PgEngine.h"

namespace pellmora {

void TPgBackend::forgetShapes(const QString& sql) {
    if (shapes_.isEmpty()) return;
    // A script of several statements, or one that changes or undoes a table's shape.
    static const QRegularExpression shaping(
        R"(^\s*(CREATE|ALTER|DROP|ROLLBACK|COMMIT|END|ABORT)\b|;\s*\S)",
        QRegularExpression::CaseInsensitiveOption);
    if (shaping.match(sql).hasMatch()) shapes_.clear();
}

void TPgBackend::Columns(const QString& table, QStringList& names, QStringList* defaults,
                         QString* key, bool* versioned) {
    reconnectIfLost();  // a new session forgets what the lost one knew
    auto it = shapes_.constFind(table.toLower());
    if (it == shapes_.constEnd()) {
        TableShape shape;
        const PgRows cols =
            Run("SELECT column_name, column_default FROM information_schema.columns "
                "WHERE table_schema = current_schema() AND table_name = lower(?) "
                "ORDER BY ordinal_position",
                {table}, true);
        for (const auto& row : cols.rows) {
            const QString name = row[0].toString().toUpper();
            if (name == kRowVersion) shape.versioned = true;
            if (name == kRowKey || name == kRowVersion) continue;
            shape.names << name;
            shape.defaults << row[1].toString();
        }
        const PgRows k =
            Run("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                "AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND "
                "i.indrelid = to_regclass(quote_ident(lower(?)))",
                {table}, true);
        shape.key = k.rows.size() == 1 ? k.rows[0][0].toString().toUpper() : QString();
        // A table that is not there yet is asked for again.
        if (shape.names.isEmpty()) {
            if (key) key->clear();
            if (versioned) *versioned = false;
            return;
        }
        it = shapes_.insert(table.toLower(), shape);
    }
    names << it->names;
    if (defaults) *defaults << it->defaults;
    if (key) *key = it->key;
    if (versioned) *versioned = it->versioned;
}

}  // namespace pellmora
