#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/InetUnit.h"
#include "app/IniUnit.h"
#include "support/TestServer.h"

using namespace pellmora;

namespace {

struct DownloadFixture : ::testing::Test {
    test::TestServer server{PELLMORA_TEST_DIR "/support/http_echo_server.py"};
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config{dir.path() + "/p.ini", paths};

    void SetUp() override {
        ASSERT_GT(server.port, 0);
        config.InetAccessType = 0;
    }
};

TEST_F(DownloadFixture, WholeBodyIsReturnedAndNeverFromCache) {
    EXPECT_EQ(DownloadUrl(config, server.url("/bytes/100000")).size(), 100000);
    const QString echo =
        QString::fromUtf8(DownloadUrl(config, server.url("/echo"), "X-Extra: 1\r\nX-Other: 2"));
    EXPECT_TRUE(echo.contains("Cache-Control: no-cache"));
    EXPECT_TRUE(echo.contains("X-Extra: 1"));
    EXPECT_TRUE(echo.contains("X-Other: 2"));
    // Like the desktop API it stands in for, an HTTP error page is still a body.
    EXPECT_EQ(DownloadUrl(config, server.url("/missing")), QByteArray("not here"));
}

TEST_F(DownloadFixture, UserAgentRule) {
    const auto agent = [&]() {
        const QString echo = QString::fromUtf8(DownloadUrl(config, server.url("/echo")));
        const int at = echo.indexOf("User-Agent: ");
        return echo.mid(at + 12, echo.indexOf('\n', at) - at - 12).trimmed();
    };
    EXPECT_EQ(agent(), "Opera");  // no system agent on this desktop
    config.InetUserAgent = "Pellmora-Test/1";
    EXPECT_EQ(agent(), "Opera");  // custom agent only when asked for
    config.InetCustomUserAgent = true;
    EXPECT_EQ(agent(), "Pellmora-Test/1");
}

TEST_F(DownloadFixture, NamedProxyAndBypassList) {
    config.InetAccessType = 2;
    config.InetProxy = QString("127.0.0.1:%1").arg(server.port);
    config.InetProxyBypass = "";
    // The proxy (our server) receives the absolute address of a host that does not exist.
    const QString viaProxy = QString::fromUtf8(DownloadUrl(config, "http://films.invalid/list"));
    EXPECT_TRUE(viaProxy.startsWith("GET http://films.invalid/list")) << viaProxy.toStdString();

    // A bypassed host is reached directly: the proxy address is then never used.
    config.InetProxy = "127.0.0.1:1";
    config.InetProxyBypass = "localhost;127.0.0.1;<local>";
    EXPECT_TRUE(
        QString::fromUtf8(DownloadUrl(config, server.url("/echo"))).startsWith("GET /echo"));
}

TEST_F(DownloadFixture, FailureTexts) {
    const QString url = "http://127.0.0.1:1/nothing";
    try {
        DownloadUrl(config, url);
        FAIL() << "no error";
    } catch (const EInetError& e) {
        EXPECT_EQ(e.text(), "Cannot open URL " + url);
    }
    EXPECT_THROW(DownloadUrl(config, "file:///etc/passwd"), EInetError);
}

}  // namespace
