#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include "app/IniUnit.h"
#include "support/TestServer.h"

// Failures show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pellmora::test {

// The small film database of tests/support and settings that point at it.
struct GatherServerFixture : ::testing::Test {
    TestServer server{PELLMORA_TEST_DIR "/support/gather_server.py"};
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config{dir.path() + "/p.ini", paths};

    void SetUp() override {
        ASSERT_GT(server.port, 0);
        config.InetAccessType = 0;
        config.GatherKinoPoiskAddress = server.url("");
    }

    // Runs the event loop until done says so; false when that never happens.
    static bool waitFor(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(120000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

}  // namespace pellmora::test
