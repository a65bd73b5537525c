/*
 * Tests how the developer-center page is built from a downloaded INI-style answer and an HTML
 * template, how links clicked in that page are sorted, how the answer is fetched from a local test
 * server and stored, and how tips are read and picked. The response helper builds the server text
 * that RenderNewsPage parses, and kSite supplies the home site and mail put into the template. The
 * download fixture starts a script server that answers with whatever is in served and logs each
 * request path to requests. A test therefore writes the body first, then calls DownloadNews, then
 * renders from the stored file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/DevCenter.h"
#include "app/Guide.h"
#include "app/IniUnit.h"
#include "support/Fixtures.h"
#include "support/TestServer.h"

using namespace pellmora;

namespace {

// Site passed to rendering: its home address and mail appear verbatim in the expected pages, and
// the new-version link is that address with software.php appended.
const TDevCenterSite kSite{"http://127.0.0.1:9/", "me@example.org"};

// Template that uses every placeholder: the part between %BEGIN_REP% and %END_REP% is repeated
// once per news item, and %NEWS_COUNT% becomes the number of items rendered.
const QString kTemplate =
    "<html charset=%Charset%><p>%VERSION_TEXT%</p><p>%homesite% %EMAIL%</p><ul>%BEGIN_REP%"
    "<li>%N_DATE%: %N_BODY%</li>%END_REP%</ul><p>%NEWS_COUNT% items</p></html>";

// Builds a server answer with the given AviableBuild, a version string holding markup, and items
// numbered 1..items under [News_en], with extra lines placed right after that header; response(1,
// 2) gives date1/body1 and date2/body2, which render item 2 first.
QByteArray response(int build, int items, const QByteArray& extra = QByteArray()) {
    QByteArray r = "[Version]\r\nAviableBuild=" + QByteArray::number(build) +
                   "\r\nAviableVersion=2.0.<b>0</b>\r\n[News_en]\r\n" + extra;
    for (int i = 1; i <= items; ++i)
        r += "date" + QByteArray::number(i) + "=day " + QByteArray::number(i) + "\r\nbody" +
             QByteArray::number(i) + "=<i>item " + QByteArray::number(i) + "</i>\r\n";
    return r;
}

TEST(DevCenterPage, TemplateIsFilledNewestItemFirst) {
    struct Case {
        const char* name;
        QString templ;
        QByteArray response;
        QString lang;
        QString page;  // the whole page, or the error message shown
        bool error;
    };
    // Shown when the answer has no usable build number or is not INI text; the loop wraps it with
    // DevCenterErrorPage before comparing.
    const QString errorFormat =
        "Format error: Recieved data unrecognized. Check your internet connection and try again.";
    // The current build is 1: answer build 1 means no new version, build 7 shows the escaped
    // version with a link, and build 0 or a missing build is a format error. Section and
    // placeholder names match regardless of case, and with no charset key %CHARSET% becomes
    // iso-8859-10. Items stop at the first empty or missing date, so date3 after an empty date2 is
    // never shown.
    const Case cases[] = {
        {"same build", kTemplate, response(1, 3, "charset=windows-1251\r\n"), "en",
         "<html charset=windows-1251><p>New versions unaviable.</p><p>http://127.0.0.1:9/ "
         "me@example.org</p><ul><li>day 3: <i>item 3</i></li><li>day 2: <i>item 2</i></li>"
         "<li>day 1: <i>item 1</i></li></ul><p>3 items</p></html>",
         false},
        {"newer build", "%VERSION_TEXT%|%CHARSET%%BEGIN_REP%x%END_REP%%NEWS_COUNT%", response(7, 0),
         "en",
         "New version aviable: 2.0.&lt;b&gt;0&lt;/b&gt;.<br><a "
         "href=\"http://127.0.0.1:9/software.php\" target=\"_blank\" "
         "title=\"http://127.0.0.1:9/software.php\">Learn more&gt;&gt;</a>|iso-8859-10",
         false},
        {"russian", "%VERSION_TEXT% %BEGIN_REP%%END_REP%",
         QByteArray("[version]\nAviableBuild=1\n[news_RU]\ncharset=utf-8\n"), "ru",
         QString::fromUtf8("Новых версий нет. "), false},
        {"gap ends the items", "%BEGIN_REP%[%N_DATE%]%END_REP%",
         response(1, 0, "date1=a\r\ndate2=\r\ndate3=c\r\n"), "en", "[a]", false},
        {"no build", kTemplate, "[Version]\r\nAviableVersion=2\r\n", "en", errorFormat, true},
        {"build zero", kTemplate, response(0, 2), "en", errorFormat, true},
        {"not an ini", kTemplate, "<html>proxy error</html>", "en", errorFormat, true},
        {"no begin", "%END_REP%", response(1, 1), "en", "Template error: %BEGIN_REP% not found",
         true},
        {"end first", "%END_REP% %BEGIN_REP%", response(1, 1), "en",
         "Template error: %END_REP% not found or misplaced", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the running program's build, compared with AviableBuild in the
        // answer.
        const TDevCenterPage p = RenderNewsPage(c.templ, c.response, c.lang, kSite, 1);
        EXPECT_EQ(p.error, c.error);
        // In error cases the case holds only the message, and the full page is that message inside
        // the fixed frame checked below.
        EXPECT_EQ(p.text.toStdString(),
                  (c.error ? DevCenterErrorPage(c.page) : c.page).toStdString());
    }
    EXPECT_EQ(DevCenterErrorPage("Oops"),
              "<html><head><title>Error</title>\r\n<META http-equiv=\"Content-Type\" "
              "content=\"text/html; charset=iso-8859-1\">\r\n</head><body "
              "oncontextmenu=\"return false\"><div style=\"font-family: Tahoma, Verdana, "
              "Arial, Helvetica, sans-serif; font-size: 12px\">\r\nOops\r\n</div></body>"
              "</html>\r\n");
}

TEST(DevCenterPage, LargeResponseRendersEveryItem) {
    QByteArray big = response(1, 10000);
    // Ten thousand items plus a 10 MB value: every item must still be rendered, newest first, from
    // 10000 down to 1.
    big += "filler=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
    const TDevCenterPage p = RenderNewsPage(kTemplate, big, "en", kSite, 1);
    ASSERT_FALSE(p.error);
    EXPECT_TRUE(p.text.contains("<ul><li>day 10000: <i>item 10000</i></li><li>day 9999:"));
    EXPECT_TRUE(p.text.endsWith("<li>day 1: <i>item 1</i></li></ul><p>10000 items</p></html>"));
}

TEST(DevCenterLinks, LanguagesAndOpenedAddressesAreChecked) {
    using L = TDevCenterLink;
    struct Case {
        const char* target;
        L::Kind kind;
        const char* value;
    };
    // SetLang accepts short language tags only; path parts, an empty tag, an eleven-letter tag and
    // percent escapes give BadLang. EXEC opens only web and mail addresses, after removing quotes
    // or %22, and refuses anything else while keeping its value for the message. Mail parameters
    // keep subject and body only, with names lower-cased and spaces written as %20; an encoded
    // line break in the address refuses the link.
    const Case cases[] = {
        {"setlang:ru", L::SetLang, "ru"},
        {"SETLANG:pt-BR", L::SetLang, "pt-BR"},
        {"SETLANG:../../../etc/x", L::BadLang, "../../../etc/x"},
        {"SETLANG:", L::BadLang, ""},
        {"SETLANG:abcdefghijk", L::BadLang, "abcdefghijk"},
        {"SETLANG:ru%00", L::BadLang, "ru%00"},
        {"EXEC:\"https://pellmora.org/x\"", L::Open, "https://pellmora.org/x"},
        {"exec:%22mailto:me@example.org%22", L::Open, "mailto:me@example.org"},
        {"EXEC:http://a/b", L::Open, "http://a/b"},
        {"EXEC:\"/usr/bin/xterm\"", L::Refused, "/usr/bin/xterm"},
        {"EXEC:\"file:///etc/passwd\"", L::Refused, "file:///etc/passwd"},
        {"EXEC:\"sh -c 'rm -rf ~'\"", L::Refused, "sh -c 'rm -rf ~'"},
        {"http://pellmora.org/", L::Follow, ""},
        // Mail links carry an address, a subject and a body, nothing else.
        {"EXEC:mailto:a@b.example?attach=/etc/passwd", L::Open, "mailto:a@b.example"},
        {"EXEC:\"MAILTO:a@b.example?Subject=Hi there&cc=c@d.example&BODY=Line%0D%0A2"
         "&attachment=file:///etc/passwd&X-Mailer=x&bcc=e@f.example\"",
         L::Open, "mailto:a@b.example?subject=Hi%20there&body=Line%0D%0A2"},
        {"mailto:a@b.example?attach=%2Fetc%2Fpasswd&subject=S&in-reply-to=x", L::Open,
         "mailto:a@b.example?subject=S"},
        {"mailto:?to=x@y.example&body=B", L::Open, "mailto:?body=B"},
        {"EXEC:mailto:a@b.example%0D%0ABcc:x@y.example", L::Refused,
         "mailto:a@b.example\r\nBcc:x@y.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const L link = ClassifyDevCenterLink(c.target);
        EXPECT_EQ(link.kind, c.kind);
        // Follow links are left to the page view, so their value is not compared.
        if (c.kind != L::Follow) {
            EXPECT_EQ(link.value, c.value);
        }
    }
    // An empty or bad tag falls back to en.
    EXPECT_EQ(DevCenterLanguage(""), "en");
    EXPECT_EQ(DevCenterLanguage("../x"), "en");
    EXPECT_EQ(DevCenterLanguage("ru"), "ru");
}

// Each test gets a program folder with its own config, a separate shared folder with the shipped
// news and welcome templates, and a script server fed through served and logging into requests.
struct DevCenterDownload : ::testing::Test {
    test::ProgramDir program;
    QTemporaryDir shared;
    TIniConfig config{program.path("pellmora.ini"), program.paths()};
    QString served = program.path("served.php");
    QString requests = program.path("requests.log");
    test::TestServer server{PELLMORA_TEST_DIR "/support/news_server.py", {served, requests}};
    // Templates are looked for in the user folder before the shared folder, as the user's own
    // template below shows.
    TDevCenterFiles files{program.path("user/DevCenter"), shared.path()};
    TDevCenterSite site;

    void SetUp() override {
        // A port of 0 means the server script did not start, so nothing else can run.
        ASSERT_NE(server.port, 0);
        config.ResetToDefaults();
        config.InetAccessType = 0;
        // The home site depends on the port the server picked, so it is set here and not at
        // construction.
        site = {server.url("/site/"), "me@example.org"};
        test::writeFile(shared.filePath("news_en.htm"), kTemplate.toUtf8());
        test::writeFile(shared.filePath("welcome_en.htm"), "welcome");
    }
};

TEST_F(DevCenterDownload, ResponseIsStoredAndRendered) {
    // Before any download: the welcome page, from the shipped folder.
    TDevCenterPage page = RenderDevCenter(files, "en", site, 1);
    EXPECT_TRUE(page.welcome);
    EXPECT_EQ(page.file, shared.filePath("welcome_en.htm"));

    // The stored file must match byte for byte, including a NUL and a 0xff byte after the INI
    // text.
    const QByteArray body = response(5, 2, "charset=utf-8\r\n") + QByteArray("\x00\xff tail", 7);
    test::writeFile(served, body);
    EXPECT_EQ(DownloadNews(config, files, site, 1), NewsDownload::Stored);
    // One request is made, carrying the current build as b=1.
    EXPECT_EQ(test::readFile(requests), "/site/update.php?b=1\n");
    EXPECT_EQ(test::readFile(files.ResponseFile()), body);
    page = RenderDevCenter(files, "en", site, 1);
    EXPECT_FALSE(page.error);
    EXPECT_TRUE(page.text.contains("<li>day 2: <i>item 2</i></li><li>day 1:"));

    // The user's own template goes first.
    test::writeFile(files.UserFolder() + "news_en.htm", "mine %BEGIN_REP%%END_REP%%NEWS_COUNT%");
    // This template has no item placeholders, so only the count, 2, is filled in.
    EXPECT_EQ(RenderDevCenter(files, "en", site, 1).text, "mine 2");

    // An empty answer changes nothing; an unreachable site is told.
    test::writeFile(served, "");
    EXPECT_EQ(DownloadNews(config, files, site, 1), NewsDownload::Empty);
    EXPECT_EQ(test::readFile(files.ResponseFile()), body);
    site.homeSite = "http://127.0.0.1:1/";
    EXPECT_EQ(DownloadNews(config, files, site, 1), NewsDownload::Failed);
    // A failed download also leaves the earlier stored answer in place.
    EXPECT_EQ(test::readFile(files.ResponseFile()), body);
}

TEST(Tips, UsersFileFirstThenShippedThenHomeSiteTip) {
    QTemporaryDir config, shared;
    // An installed copy: its program folder is not writable, the user's files live apart.
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::ExeOwner);
    // With the program folder read-only the paths are not portable, so the user's tips file is
    // looked for in the config folder; write access is then given back so the loop can place
    // shipped files.
    AppPaths paths(shared.path(), "pellmora", config.path(), config.path());
    ASSERT_FALSE(paths.isPortable());
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString home = "Don't forget to visit homepage at https://pellmora.org/";
    struct Case {
        const char* user;  // null: no file
        const char* shipped;
        QStringList tips;
    };
    // Any line ending ends a tip and blank lines are dropped; a user file, even an empty one,
    // hides the shipped file.
    const Case cases[] = {
        {"Mine\r\n\r\nAlso mine\n", "Shipped", {"Mine", "Also mine"}},
        {nullptr, "Shipped one\nShipped two", {"Shipped one", "Shipped two"}},
        {"One\rTwo\r\rThree\r", "Shipped", {"One", "Two", "Three"}},
        {"One\r\nTwo\rThree\nFour", "Shipped", {"One", "Two", "Three", "Four"}},
        {"", "Shipped", {}},
        {nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user ? c.user : "none");
        QFile::remove(config.filePath("pellmora.tips"));
        QFile::remove(shared.filePath("pellmora.tips"));
        if (c.user) test::writeFile(config.filePath("pellmora.tips"), c.user);
        if (c.shipped) test::writeFile(shared.filePath("pellmora.tips"), c.shipped);
        const QStringList tips = ReadTips(TipsFileCandidates(paths));
        EXPECT_EQ(tips, c.tips);
        // PickTip uses r modulo the count, so r=7 with two tips gives tips[1]; with no tips it
        // returns the home-page sentence built from the given address.
        for (quint32 r : {0u, 1u, 7u})
            EXPECT_EQ(PickTip(tips, "https://pellmora.org/", r),
                      tips.isEmpty() ? home : tips[r % tips.size()]);
    }
}

}  // namespace
