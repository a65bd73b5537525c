#pragma once

#include <QString>
#include <functional>

namespace pellmora {

class TDbConnection;

// Imports into one server catalogue go one at a time: an import holds this from
// before it reads the records it compares with until after its last commit, so two
// imports at once give what the two give one after the other. The lock belongs to
// the connection's session, not to a transaction, and goes with it. On a catalogue
// file it holds nothing: the file engine's imports stay as they are.
class TImportLock {
public:
    explicit TImportLock(TDbConnection& conn) : conn_(conn) {}
    ~TImportLock() { Release(); }
    TImportLock(const TImportLock&) = delete;
    TImportLock& operator=(const TImportLock&) = delete;

    // Waits while another import holds the catalogue, calling waiting() about ten
    // times a second; waiting() gives false to stop waiting. False when it stopped
    // or the server failed (Failure() says why).
    [[nodiscard]] bool Acquire(const std::function<bool()>& waiting = {});
    // False once the session that took it has gone (a reconnection holds nothing).
    bool Held() const;
    void Release();
    QString Failure() const { return failure_; }

private:
    TDbConnection& conn_;
    bool held_ = false;
    int session_ = 0;
    QString failure_;
};

}  // namespace pellmora
