/*
 * Tests the preference helpers that turn proxy environment variables into settings, look up
 * setting keys and show the preview delay.
 */
#include <gtest/gtest.h>

#include "app/Preferences.h"

using namespace pellmora;

// The scheme, user info and trailing path are dropped, and a bracketed IPv6 host stays whole. In
// the no-proxy list, commas become semicolons and spaces are trimmed.
TEST(PreferencesLogic, ProxyEnvironmentBecomesHostAndPort) {
    struct Case {
        const char* httpProxy;
        const char* noProxy;
        const char* proxy;
        const char* bypass;
    };
    const std::vector<Case> cases = {
        {"http://u:p@h:3128/", "", "h:3128", ""},
        {"http://proxy.example:8080", "localhost,127.0.0.1, .lan", "proxy.example:8080",
         "localhost;127.0.0.1;.lan"},
        {"10.0.0.1:3128", "", "10.0.0.1:3128", ""},
        {"socks5://user@[::1]:1080/path", "", "[::1]:1080", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const TProxySetting p = ProxyFromEnvironment(c.httpProxy, c.noProxy);
        EXPECT_EQ(p.proxy, c.proxy) << c.httpProxy;
        EXPECT_EQ(p.bypass, c.bypass) << c.noProxy;
    }
}

TEST(PreferencesLogic, EveryEditedKeyIsASetting) {
    for (const char* key : {"AutoSaveAppearance", "Shell_WorkSpaceAugs", "TimeFormatStyle",
                            "InetUserAgent", "List_Font_Style", "LangFile"})
        EXPECT_NE(FindSetting(key), nullptr) << key;
    // An unknown key gives nullptr. The delay is in milliseconds and is shown in seconds with one
    // decimal.
    EXPECT_EQ(FindSetting("NoSuchKey"), nullptr);
    EXPECT_EQ(PreviewDelayText(2000), "2.0 sec");
    EXPECT_EQ(PreviewDelayText(500), "0.5 sec");
}
