// The server engine's session locks, which outlive transactions (the import lock).
#include <libpq-fe.h>

#include "catalogue/PgEngine.h"

namespace pellmora {

bool TPgBackend::TryLockSession(qint64 key) {
    return Run("SELECT pg_try_advisory_lock(?)", {key}).rows.value(0).value(0).toLongLong() != 0;
}

void TPgBackend::UnlockSession(qint64 key) {
    // Never reconnects for it: a new session holds nothing.
    if (PQstatus(conn_) != CONNECTION_OK) return;
    Run("SELECT pg_advisory_unlock(?)", {key});
}

int TPgBackend::SessionId() const {
    return PQstatus(conn_) == CONNECTION_OK ? PQbackendPID(conn_) : 0;
}

}  // namespace pellmora
