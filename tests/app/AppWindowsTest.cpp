/*
 * Drives the about box, the guide and the development centre window through their widgets and
 * signals. A scripted prompter collects the messages they show, and RecordedDesktop collects
 * opened URLs and mails instead of launching anything. The development centre tests run a local
 * test server that answers with a file the test writes and logs each request path. They read the
 * shown page back as plain text.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "app/ui/AboutUnit.h"
#include "app/ui/DevCenterUnit.h"
#include "app/ui/GuideUnit.h"
#include "app/ui/HtmlView.h"
#include "platform/SendMail.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"
#include "support/TestServer.h"

using namespace pellmora;

namespace {

// The desktop's browser and mail program, recorded.
struct RecordedDesktop {
    QList<QUrl> urls;
    QStringList recipients;
    QStringList subjects;
    // The links append to this struct's lists, so the struct must outlive every window that is
    // given them.
    TDesktopLinks links() {
        TDesktopLinks l;
        l.openUrl = [this](const QUrl& u) {
            urls << u;
            return true;
        };
        l.sendMail = [this](TMAPIMail& m) {
            recipients << m.Recipients;
            subjects << m.Subject;
        };
        return l;
    }
};

// The windows under test do not use the link text: the about test expects the configured home site
// to be opened, not "#".
void clickLink(QLabel* label) { Q_EMIT label->linkActivated("#"); }

struct AppWindows : ::testing::Test {
    test::ProgramDir program;
    TIniConfig config{program.path("pellmora.ini"), program.paths()};
    test::ScriptedPrompter prompter;
    RecordedDesktop desktop;
    void SetUp() override {
        // Defaults come first, then a known site and mail address that the expectations below
        // compare against.
        config.ResetToDefaults();
        config.HomeSite = "https://pellmora.org/";
        config.AuthorEMail = "me@example.org";
    }
};

TEST_F(AppWindows, AboutBoxShowsVersionAndLinks) {
    TfrmAbout about(config, prompter, desktop.links());
    EXPECT_EQ(about.windowTitle(), "About...");
    EXPECT_EQ(about.VersionLabel->text(), "Version: " + VersionText());
    EXPECT_EQ(about.HomePageLink->toolTip(), "https://pellmora.org/");
    clickLink(about.HomePageLink);
    clickLink(about.EMailLink);
    // Both links go through the recorded desktop: the home page as a URL, and the mail link as a
    // message to the author with the program name and version as subject.
    EXPECT_EQ(desktop.urls, QList<QUrl>({QUrl("https://pellmora.org/")}));
    EXPECT_EQ(desktop.recipients, QStringList({"me@example.org"}));
    EXPECT_EQ(desktop.subjects, QStringList({"Pellmora " + VersionText()}));
    EXPECT_EQ(about.findChild<QPushButton*>("CloseBtn")->text(), "&Close");
}

// A message the mail program did not take is told with its code and the code's text.
TEST_F(AppWindows, AFailedMailHandOffIsTold) {
    QTemporaryDir bin;
    const QString failing = bin.filePath("failing-mail");
    test::writeFile(failing, "#!/bin/sh\nexit 4\n");
    // The script exits with code 4 and is made executable for its owner, so it runs and ends in
    // failure.
    QFile::setPermissions(failing, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const struct {
        QString program;    // the mail program run; one that does not exist falls back
        bool desktopOpens;  // the mailto: address
        QString told;       // empty: nothing
    } cases[] = {
        {failing, true, "MAPI Error 2: General MAPI failure"},
        {bin.filePath("none"), false, "MAPI Error 3: Logon failure"},
        {bin.filePath("none"), true, ""},
    };
    // Three outcomes are checked. A program that runs and fails gives error 2. No program and a
    // desktop that refuses the mailto address gives error 3. No program but a desktop that opens
    // it gives no message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        prompter.messages.clear();
        TDesktopLinks links;
        // The hand-off sets each case's program and mailto opener before Send runs. c is captured
        // by reference and outlives the window.
        links.sendMail = [&c](TMAPIMail& m) {
            m.Program = c.program;
            m.OpenUrl = [&c](const QString&) { return c.desktopOpens; };
            m.Send();
        };
        TfrmAbout about(config, prompter, links);
        clickLink(about.EMailLink);
        if (c.told.isEmpty()) {
            EXPECT_TRUE(prompter.messages.isEmpty());
            continue;
        }
        // A failure is told exactly once, as an error.
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, c.told);
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
    }
}

TEST_F(AppWindows, GuideShowsATipAndWritesItsCheckAtOnce) {
    config.GuideAtStartup = true;
    auto* guide = new TfrmGuide(config, "A tip <b>as text</b>");
    EXPECT_EQ(guide->windowTitle(), "Welcome...");
    EXPECT_EQ(guide->TipLabel->text(), "A tip <b>as text</b>");
    // The tip is shown as plain text, so its markup appears literally.
    EXPECT_EQ(guide->TipLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(guide->ShowAtStartupBox->isChecked());
    // Clicking the box writes GuideAtStartup straight away, with no confirming step.
    guide->ShowAtStartupBox->click();
    EXPECT_FALSE(config.GuideAtStartup);
    EXPECT_TRUE(guide->windowFlags() & Qt::WindowStaysOnTopHint);
    guide->close();  // releases itself
}

TEST_F(AppWindows, EscapeClosesTheGuide) {
    QPointer<TfrmGuide> guide = new TfrmGuide(config, "A tip");
    guide->show();
    // The window must be exposed before a key can reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guide));
    // Wherever the focus is in it.
    guide->ShowAtStartupBox->setFocus();
    QTest::keyClick(guide->ShowAtStartupBox, Qt::Key_Escape);
    // Deferred deletions are run by hand, so the QPointer shows whether Escape both closed and
    // released the guide.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guide.isNull());
}

struct DevCenterWindow : AppWindows {
    QTemporaryDir shared;
    QString served = program.path("served.php");
    QString requests = program.path("requests.log");
    // The server script is given the file it answers with and the log it writes each request path
    // to.
    test::TestServer server{PELLMORA_TEST_DIR "/support/news_server.py", {served, requests}};

    void SetUp() override {
        AppWindows::SetUp();
        ASSERT_NE(server.port, 0);
        config.InetAccessType = 0;
        config.HomeSite = server.url("/");
        // Each language gets a news template with %...% placeholders and a %BEGIN_REP%...%END_REP%
        // block repeated for each news item. It also has a valid language link and one with a
        // path-like target, and each language gets a welcome page.
        for (const char* lang : {"en", "ru"}) {
            test::writeFile(
                shared.filePath(QString("news_%1.htm").arg(lang)),
                QString("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=%CHARSET%\"></head><body><p>%1 "
                        "%VERSION_TEXT%</p>%BEGIN_REP%<p>%N_DATE%: "
                        "%N_BODY%</p>%END_REP%<a href=\"SETLANG:ru\">ru</a> <a "
                        "href=\"SETLANG:../x\">bad</a></body></html>")
                    .arg(lang)
                    .toUtf8());
            test::writeFile(shared.filePath(QString("welcome_%1.htm").arg(lang)),
                            QString("<html><body>welcome %1</body></html>").arg(lang).toUtf8());
        }
    }
    std::unique_ptr<TfrmDevCenter> open(bool download) {
        auto w = std::make_unique<TfrmDevCenter>(
            config, prompter, TDevCenterFiles(program.path("DevCenter"), shared.path()),
            desktop.links(), download);
        w->show();
        return w;
    }
    static QString shown(TfrmDevCenter& w) { return w.WebBrowser->toPlainText(); }
};

TEST_F(DevCenterWindow, ChecksForUpdatesAndFollowsItsOwnLinks) {
    // The served answer is INI text: a [Version] section with a higher build, and [News_xx]
    // sections for each language holding numbered date and body pairs.
    test::writeFile(served,
                    "[Version]\r\nAviableBuild=9999\r\nAviableVersion=9.9\r\n[News_en]\r\n"
                    "date1=Monday\r\nbody1=First\r\ndate2=Tuesday\r\nbody2=Second\r\n"
                    "[News_ru]\r\ndate1=Monday\r\nbody1=Once\r\n");
    QString page;
    {
        auto w = open(true);
        page = w->PageFile();
        EXPECT_TRUE(QFileInfo(page).fileName().startsWith("dev"));
        EXPECT_EQ(QFileInfo(page).absolutePath(), program.path("DevCenter"));
        EXPECT_EQ(w->WebBrowser->CurrentUrl(), QUrl::fromLocalFile(page));
        // Downloading sends exactly one request, carrying the program's build number.
        EXPECT_EQ(test::readFile(requests),
                  "/update.php?b=" + QByteArray::number(ProgramBuild()) + "\n");
        EXPECT_TRUE(shown(*w).startsWith("en New version aviable: 9.9."));
        // News is listed from the highest number down, so item 2 comes before item 1.
        EXPECT_LT(shown(*w).indexOf("Tuesday: Second"), shown(*w).indexOf("Monday: First"));
        EXPECT_EQ(w->LinksHeading->text(), "Here you can find some useful resources");
        EXPECT_EQ(w->HomeSiteLink->toolTip(), config.HomeSite);

        // A bad language leaves everything as it was.
        Q_EMIT w->WebBrowser->anchorClicked(QUrl("SETLANG:../x"));
        EXPECT_TRUE(config.DevCenterLang.isEmpty());
        EXPECT_TRUE(shown(*w).startsWith("en "));
        // Language links match regardless of case. The choice is stored in the config and the page
        // is rebuilt in that language.
        Q_EMIT w->WebBrowser->anchorClicked(QUrl("setlang:ru"));
        EXPECT_EQ(config.DevCenterLang, "ru");
        EXPECT_TRUE(shown(*w).startsWith(QString::fromUtf8("ru Доступна новая версия: 9.9.")));
        EXPECT_TRUE(shown(*w).contains("Monday: Once"));
        // Russian texts under the default Latin-1: the page is written in UTF-8, declared so.
        EXPECT_TRUE(test::readFile(page).contains("charset=utf-8"));
        EXPECT_EQ(w->LinksHeading->text(),
                  QString::fromUtf8("Здесь вы можете найти полезные для вас ресурсы"));
        EXPECT_EQ(w->EMailCaption->text(), QString::fromUtf8("E-Mail автора:"));

        // Only web and mail addresses are opened.
        Q_EMIT w->WebBrowser->anchorClicked(QUrl("EXEC:\"https://pellmora.org/get\""));
        Q_EMIT w->WebBrowser->anchorClicked(QUrl("EXEC:\"/usr/bin/xterm\""));
        Q_EMIT w->WebBrowser->anchorClicked(
            QUrl("EXEC:mailto:a@b.example?cc=c@d.example&body=B&attach=/etc/passwd"));
        // Of the three EXEC links, only the web address and the mail address reach the desktop.
        // The mail address loses its cc and attach parts but keeps its body. The program path is
        // refused with one message naming it, and the browser stays on the page.
        EXPECT_EQ(desktop.urls, QList<QUrl>({QUrl("https://pellmora.org/get"),
                                             QUrl("mailto:a@b.example?body=B")}));
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].text.contains("/usr/bin/xterm"));
        EXPECT_EQ(w->WebBrowser->CurrentUrl(), QUrl::fromLocalFile(page));

        clickLink(w->EMailLink);
        // The mail link's subject here is the version text built with no flags.
        EXPECT_EQ(desktop.subjects, QStringList({"Pellmora " + VersionTextWithFlags(0)}));
    }
    // The page file is deleted with the window, once w leaves the block.
    EXPECT_FALSE(QFile::exists(page));
}

TEST_F(DevCenterWindow, WelcomeFirstThenTheStoredNewsAndErrorsAsPages) {
    // Without downloading, the welcome page is shown and nothing is told.
    auto w = open(false);
    EXPECT_EQ(shown(*w), "welcome en");
    EXPECT_TRUE(prompter.messages.isEmpty());

    // An answer that is not ours shows the error page; the site's failure is told.
    test::writeFile(served, "<html>login to the hotel network</html>");
    w->GetNewsBtn->click();
    EXPECT_TRUE(shown(*w).startsWith("Format error: Recieved data unrecognized."));
    // Nothing listens on port 1 of the local host, so this download fails.
    config.HomeSite = "http://127.0.0.1:1/";
    auto offline = open(true);
    // The failure is a single warning naming the site.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Can't download news from http://127.0.0.1:1/");
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    // The last answer stored is shown all the same.
    EXPECT_TRUE(shown(*offline).startsWith("Format error:"));

    // The stored answer and the news template live in the DevCenter folder, and Reload rebuilds
    // the page from them. A template without the repeat markers gives an error page instead.
    test::writeFile(program.path("DevCenter/update.php"), "[Version]\nAviableBuild=1\n");
    test::writeFile(program.path("DevCenter/news_en.htm"), "<p>no markers</p>");
    w->ReloadBtn->click();
    EXPECT_EQ(shown(*w).trimmed().toStdString(), "Template error: %BEGIN_REP% not found");
}

}  // namespace
