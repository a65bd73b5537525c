#pragma once

#include <QObject>

namespace pellmora {

// Keeps the desktop's screen saver away while held, through the freedesktop
// screen-saver service. Without a session bus or the service it does nothing.
class TScreenSaverGuard : public QObject {
    Q_OBJECT
public:
    explicit TScreenSaverGuard(QObject* parent = nullptr);
    ~TScreenSaverGuard() override;

    void SetHeld(bool held);
    bool Held() const { return held_; }

private:
    void release();

    bool held_ = false;
    uint cookie_ = 0;
    bool cookieValid_ = false;
    bool releaseWhenAnswered_ = false;
};

}  // namespace pellmora
