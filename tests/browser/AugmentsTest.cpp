/*
 * Checks how workspace augment libraries built for the tests are loaded, opened in MDI child
 * windows, shared between windows and released again. The fixture gives TAugmentCommands a config
 * in a temporary program folder, a scripted prompter, and a callback that puts each new child
 * widget into a sub-window of an MDI area. Each test augment appends the calls it receives to the
 * log file named by PELLMORA_AUGMENT_LOG. log() reads that file and then deletes it, so each check
 * sees only the calls made since the previous one. Tests reach the windows through the ids that
 * open() returns.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>

#include "app/IniUnit.h"
#include "browser/Augments.h"
#include "browser/ui/WsChildUnit.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

// Paths of the test augment libraries, taken from preprocessor macros the build defines.
const QString kGood = TEST_AUGMENT_GOOD_PATH;
const QString kNoUnload = TEST_AUGMENT_NO_UNLOAD_PATH;
const QString kLoadFails = TEST_AUGMENT_LOAD_FAILS_PATH;
const QString kLongInfo = TEST_AUGMENT_LONG_INFO_PATH;

struct Augments : ::testing::Test {
    test::ProgramDir program;
    TIniConfig config{program.path("pellmora.ini"), program.paths()};
    test::ScriptedPrompter prompter;
    QMdiArea area;
    // WA_DeleteOnClose makes closing a sub-window destroy the child widget, which the tests rely
    // on to see "unload" and "deleted" logged.
    TAugmentCommands commands{config, prompter, [this](QWidget* w) {
                                  QMdiSubWindow* sub = area.addSubWindow(w);
                                  sub->setAttribute(Qt::WA_DeleteOnClose);
                                  sub->show();
                              }};
    QString logFile = program.path("augment.log");

    void SetUp() override {
        config.ResetToDefaults();
        // Set before any augment is opened, so every call is logged to this fixture's file;
        // TearDown removes it again.
        qputenv("PELLMORA_AUGMENT_LOG", logFile.toUtf8());
        area.resize(800, 600);
        area.show();
    }
    void TearDown() override { qunsetenv("PELLMORA_AUGMENT_LOG"); }
    // Empty lines, such as the one after a trailing newline, are dropped. The file is deleted so
    // the next call starts empty.
    QStringList log() {
        QStringList lines = QString::fromUtf8(test::readFile(logFile)).split('\n');
        lines.removeAll(QString());
        QFile::remove(logFile);
        return lines;
    }
    // The last field, "Aug=" plus the path, is the text a refusal message repeats after its first
    // line.
    int open(const QString& path) { return commands.Open({"Aug", path, "", "Aug=" + path}); }
    QMdiSubWindow* windowOf(int id) {
        for (QMdiSubWindow* s : area.subWindowList())
            if (auto* c = qobject_cast<TfrmWsChild*>(s->widget()); c && c->Id() == id) return s;
        return nullptr;
    }
    // Asks a fresh QLibrary for the path, without loading it, whether the library is still loaded.
    static bool libraryLoaded(const QString& path) { return QLibrary(path).isLoaded(); }
};

TEST_F(Augments, WindowsShareTheirLibraryUntilTheLastCloses) {
    EXPECT_EQ(open(kGood), 1);
    EXPECT_EQ(open(kGood), 2);
    const TAugmentHost& host = commands.Host();
    ASSERT_EQ(host.Libraries().size(), 1u);
    EXPECT_EQ(host.Libraries()[0].fileName, kGood);
    // The value the good test augment returns to its info call.
    EXPECT_EQ(host.Loaded()[0].infoResult, 42);
    ASSERT_NE(windowOf(2), nullptr);
    EXPECT_EQ(windowOf(2)->windowTitle(), "Test augment");
    // Info and load are asked once per window, even though the library is listed only once.
    EXPECT_EQ(log(), QStringList({"info 260", "load", "info 260", "load"}));

    // The augment hears of every size change of its host, at once.
    windowOf(1)->resize(400, 300);
    const QStringList heard = log();
    ASSERT_FALSE(heard.isEmpty());
    // The logged width is the child widget's own width, not the sub-window's frame width.
    EXPECT_EQ(heard.last(),
              "command f000 0 host " + QString::number(windowOf(1)->widget()->width()));

    // Closing the first window unloads that augment, but the library stays while the second window
    // uses it.
    windowOf(1)->close();
    EXPECT_EQ(log(), QStringList({"unload", "deleted"}));
    EXPECT_TRUE(libraryLoaded(kGood));
    EXPECT_EQ(host.Libraries().size(), 1u);
    windowOf(2)->close();
    EXPECT_EQ(log(), QStringList({"unload", "deleted"}));
    EXPECT_TRUE(host.Libraries().empty());
    EXPECT_TRUE(host.Loaded().empty());
    EXPECT_FALSE(libraryLoaded(kGood));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Ids fill gaps: with 1 and 3 open, the next window gets 2, and then 4.
TEST_F(Augments, NewWindowTakesTheSmallestFreeId) {
    for (int id : {1, 2, 3}) EXPECT_EQ(open(kGood), id);
    windowOf(2)->close();
    EXPECT_EQ(open(kGood), 2);
    EXPECT_EQ(open(kGood), 4);
    // Closing maximised is remembered for the next child window.
    config.NewWndMaximize = false;
    windowOf(4)->showMaximized();
    windowOf(4)->close();
    EXPECT_TRUE(config.NewWndMaximize);
}

TEST_F(Augments, BrokenAugmentsAreRefusedWithOneMessage) {
    struct Case {
        QString path;
        QStringList calls;  // what the augment was asked
        bool loaded;        // its library stays loaded in the list
    };
    // kNoUnload logs nothing and stays loaded. kLoadFails is asked info and load, then refused,
    // and stays loaded. A missing file never loads. Every refusal adds exactly one library entry
    // and one message.
    const Case cases[] = {
        {kNoUnload, {}, true},
        {kLoadFails, {"info 260", "load"}, true},
        {program.path("missing.aug"), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompter.messages.clear();
        const size_t libraries = commands.Host().Libraries().size();
        EXPECT_EQ(open(c.path), 0);
        EXPECT_EQ(log(), c.calls);
        EXPECT_TRUE(area.subWindowList().isEmpty());
        EXPECT_TRUE(commands.Host().Loaded().empty());
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, "Cam't load Work Space Augment.\rAug=" + c.path);
        ASSERT_EQ(commands.Host().Libraries().size(), libraries + 1);
        EXPECT_EQ(commands.Host().Libraries().back().loaded, c.loaded);
    }
    // A library that did not load is tried again, and listed again.
    EXPECT_EQ(open(program.path("missing.aug")), 0);
    EXPECT_EQ(commands.Host().Libraries().size(), 4u);
    // One that loaded is not loaded twice.
    EXPECT_EQ(open(kLoadFails), 0);
    EXPECT_EQ(commands.Host().Libraries().size(), 4u);
}

TEST_F(Augments, CaptionWithoutEndIsCut) {
    const int id = open(kLongInfo);
    ASSERT_EQ(id, 1);
    // The test augment's caption has no end mark, so the title keeps only its first 259
    // characters.
    EXPECT_EQ(windowOf(id)->widget()->windowTitle(), QString(259, 'x'));
}

TEST_F(Augments, MenuListsTheConfiguredEntries) {
    QMenu menu;
    config.Augments.clear();
    commands.FillMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    // With no configured entries, the menu holds a single disabled "None".
    EXPECT_EQ(menu.actions()[0]->text(), "None");
    EXPECT_FALSE(menu.actions()[0]->isEnabled());

    for (int i = 1; i <= 10; ++i) config.Augments << QString("Aug %1=/aug/%1.aug").arg(i);
    config.Augments[1] = "=/aug/nameless.aug";
    config.Augments[2] = "/aug/no-caption.aug";
    config.Augments[3] = "Good=" + kGood;
    // An item's text is the part before '='. When that part is empty, or there is no '=', the
    // whole entry is shown.
    commands.FillMenu(&menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items[0]->text(), "Aug 1");
    EXPECT_EQ(items[1]->text(), "=/aug/nameless.aug");
    EXPECT_EQ(items[2]->text(), "/aug/no-caption.aug");
    // Only the first nine items get Ctrl+1 to Ctrl+9.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(items[i]->shortcut(), QKeySequence(QString("Ctrl+%1").arg(i + 1)));
    EXPECT_TRUE(items[9]->shortcut().isEmpty());

    items[3]->trigger();
    EXPECT_EQ(commands.Host().Loaded().size(), 1u);
    // The nameless entry is refused, and its whole text appears in the message.
    items[1]->trigger();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Cam't load Work Space Augment.\r=/aug/nameless.aug");
}

// Keys are read from 0 upward and reading stops at the first missing key, so "2=Three" is never
// read.
TEST(AugmentList, ReadStopsAtTheFirstMissingKey) {
    test::ProgramDir program;
    test::writeFile(program.path("pellmora.ini"),
                    "[Shell_WorkSpaceAugs]\r\n0=One=/a.aug\r\n2=Three=/c.aug\r\n");
    TIniConfig config(program.path("pellmora.ini"), program.paths());
    config.Load();
    EXPECT_EQ(config.Augments, QStringList({"One=/a.aug"}));
}

}  // namespace
