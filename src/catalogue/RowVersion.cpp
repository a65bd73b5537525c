// Row versions of a catalogue server: an edit stores only over the row it read.
#include "catalogue/DbEngine.h"
#include "catalogue/DbEngineDetail.h"
#include "catalogue/PgEngine.h"

namespace pellmora {

std::optional<qint64> TDbTable::RowVersion() {
    requireActive();
    TPgBackend* pg = TDbConnectionInternals::Server(conn_);
    if (!pg || !versioned_ || eof_ || state_ == DataSetState::Insert) return std::nullopt;
    const PgRows r = pg->Run(QString("SELECT %1 FROM %2 WHERE %3 = ?")
                                 .arg(TPgBackend::kRowVersion, rowsTable_, serverKey_),
                             {rowid_}, true);
    if (r.rows.isEmpty()) throw notUpdated(pg);
    // Columns are read one by one when asked for: none may predate the version.
    cache_.fill(QVariant(), columns_.size());
    cached_.fill(false, columns_.size());
    return r.rows[0].value(0).toLongLong();
}

void TDbTable::PostOver(std::optional<qint64> version) {
    postOver_ = state_ == DataSetState::Edit && versioned_ ? version : std::nullopt;
    try {
        Post();
    } catch (const EDbError&) {
        postOver_.reset();
        throw;
    }
    postOver_.reset();
}

EDbError TDbTable::notUpdated(TPgBackend* pg) {
    const bool there =
        !pg->Run("SELECT 1 FROM " + rowsTable_ + " WHERE " + serverKey_ + " = ?", {rowid_}, true)
             .rows.isEmpty();
    if (there && postOver_)
        return EDbError("The row was changed by someone else since it was read.", kDbRowChanged);
    return EDbError(
        "Row cannot be located for updating. Some values may have been changed since it was "
        "last read.",
        there ? 0 : kDbRowGone);
}

}  // namespace pellmora
