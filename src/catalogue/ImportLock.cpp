#include "catalogue/ImportLock.h"

#include <QThread>

#include "catalogue/DbEngineDetail.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Not the per-transaction write lock: an import holds this across its many commits.
constexpr qint64 kImportLock = 0x506d496d;  // "PmIm"
constexpr int kPollMs = 100;

}  // namespace

bool TImportLock::Acquire(const std::function<bool()>& waiting) {
    Release();
    failure_.clear();
    TPgBackend* pg = TDbConnectionInternals::Server(conn_);
    if (!pg) return true;
    try {
        while (!pg->TryLockSession(kImportLock)) {
            if (waiting && !waiting()) return false;
            QThread::msleep(kPollMs);
        }
        held_ = true;
        session_ = pg->SessionId();
        return true;
    } catch (const EDbError& e) {
        failure_ = e.text();
        qCWarning(lcCatalogue) << "The catalogue's import lock could not be taken:" << e.text();
        return false;
    }
}

bool TImportLock::Held() const {
    TPgBackend* pg = TDbConnectionInternals::Server(conn_);
    if (!pg) return true;
    return held_ && pg->SessionId() == session_;
}

void TImportLock::Release() {
    if (!held_) return;
    held_ = false;
    TPgBackend* pg = TDbConnectionInternals::Server(conn_);
    if (!pg || pg->SessionId() != session_) return;  // went with its session
    try {
        pg->UnlockSession(kImportLock);
    } catch (const EDbError& e) {
        // Still held by this session: the next import waits until it ends.
        qCWarning(lcCatalogue) << "The catalogue's import lock could not be released:" << e.text();
    }
}

}  // namespace pellmora
