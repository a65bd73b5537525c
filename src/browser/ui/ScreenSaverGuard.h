#pragma once

#include <QObject>

namespace pellmora {

// Keeps the desktop's screen saver away while held, through the freedesktop
// screen-saver service. Without a session bus or the service it does nothing; a
// request still unanswered when the program ends is dropped by the service with
// our connection.
class TScreenSaverGuard : public QObject {
    Q_OBJECT
public:
    explicit TScreenSaverGuard(QObject* parent = nullptr);
    ~TScreenSaverGuard() override;

    void SetHeld(bool held);
    bool Held() const { return held_; }
    // The service has answered and the screen saver is held off.
    bool Holding() const { return cookieValid_; }

private:
    void release();

    bool held_ = false;
    uint cookie_ = 0;
    bool cookieValid_ = false;
    bool releaseWhenAnswered_ = false;
};

}  // namespace pellmora
