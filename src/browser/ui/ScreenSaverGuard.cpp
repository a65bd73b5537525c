/*
 * Holds the screen saver off through the session D-Bus. SetHeld(true) sends an Inhibit call
 * without waiting and keeps the cookie it returns, and release sends UnInhibit with that cookie.
 * Because the answer arrives later, a release asked for before the answer comes is recorded in
 * releaseWhenAnswered_ and carried out in the reply handler.
 */
#include "browser/ui/ScreenSaverGuard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/Logging.h"

namespace pellmora {

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";

QDBusMessage call(const char* method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

}  // namespace

TScreenSaverGuard::TScreenSaverGuard(QObject* parent) : QObject(parent) {}

TScreenSaverGuard::~TScreenSaverGuard() { release(); }

void TScreenSaverGuard::SetHeld(bool held) {
    // Repeating the current value sends nothing.
    if (held == held_) return;
    held_ = held;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!held) {
        release();
        return;
    }
    // Clears any release left over from an earlier hold that was never answered.
    releaseWhenAnswered_ = false;
    QDBusMessage m = call("Inhibit");
    m << QStringLiteral("Pellmora") << QStringLiteral("Playing a preview");
    // Asked without waiting: a missing service must not stall the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(m), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            qCWarning(lcBrowser) << "The screen saver could not be held:" << reply.error().name();
            return;
        }
        cookie_ = reply.value();
        cookieValid_ = true;
        // !held_ covers a hold that was switched off while its answer was still on the way.
        if (releaseWhenAnswered_ || !held_) release();
    });
}

void TScreenSaverGuard::release() {
    if (!cookieValid_) {
        releaseWhenAnswered_ = true;
        return;
    }
    cookieValid_ = false;
    QDBusMessage m = call("UnInhibit");
    m << cookie_;
    QDBusConnection::sessionBus().asyncCall(m);
}

}  // namespace pellmora
