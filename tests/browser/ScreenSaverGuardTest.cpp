// The screen-saver guard against a stand-in screen-saver service on a private session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

#include "browser/ui/ScreenSaverGuard.h"
#include "support/WaitFor.h"

using namespace pellmora;

namespace {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QList<uint> inhibited;
    QList<uint> released;
public Q_SLOTS:
    uint Inhibit(const QString& app, const QString& reason) {
        EXPECT_EQ(app, "Pellmora");
        EXPECT_FALSE(reason.isEmpty());
        inhibited << 40 + uint(inhibited.size());
        return inhibited.last();
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

TEST(ScreenSaverGuard, HoldsAndReleasesThroughTheService) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
    FakeScreenSaver service;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &service,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));

    TScreenSaverGuard guard;
    guard.SetHeld(true);
    guard.SetHeld(true);  // held once only
    ASSERT_TRUE(test::WaitFor([&] { return guard.Holding(); }));
    EXPECT_EQ(service.inhibited.size(), 1);
    guard.SetHeld(false);
    ASSERT_TRUE(test::WaitFor([&] { return service.released.size() == 1; }));
    EXPECT_EQ(service.released[0], service.inhibited[0]);

    // Let go before the service answered: released once the answer comes.
    guard.SetHeld(true);
    guard.SetHeld(false);
    ASSERT_TRUE(test::WaitFor([&] { return service.released.size() == 2; }));
    EXPECT_EQ(service.released[1], service.inhibited[1]);

    // Held when it goes: released on the way out.
    {
        TScreenSaverGuard last;
        last.SetHeld(true);
        ASSERT_TRUE(test::WaitFor([&] { return last.Holding(); }));
    }
    EXPECT_TRUE(test::WaitFor([&] { return service.released.size() == 3; }));
    bus.unregisterService("org.freedesktop.ScreenSaver");
}

}  // namespace

#include "ScreenSaverGuardTest.moc"
