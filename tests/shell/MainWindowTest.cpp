/*
 * Tests drive the main window against a program folder with scripted dialogs and a scripted
 * prompter. Each test builds TfrmMain from the app context's configuration, data module,
 * lifecycle, session and volumes, plus the scripted source dialogs and a preview player built with
 * null options. The scripted objects record what the window asked, such as selection modes,
 * cancellable flags and messages, and answer from lists or callbacks, so most checks read those
 * records back. Several tests replace app with makeApp() to act as a second start over the same
 * folder and its pellmora.ini.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTreeView>

#include "app/IniFile.h"
#include "app/ui/FittingColumns.h"
#include "browser/ui/DataBasePanel.h"
#include "fileops/ui/FOListUnit.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Each window in this file is given this player as the last argument of its construction list.
struct MainWindow : CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
};

TEST_F(MainWindow, FirstStartCreatesACatalogueAndWritesTheConfiguration) {
    const QString created = program.path("Database.pmc");
    // The window asks for a catalogue with mode 0; the callback creates one from the template,
    // points ConnStr at it and answers true, so construction ends with a catalogue open.
    catalogueDialogs.onSelect = [&](int mode) {
        EXPECT_EQ(mode, 0);
        EXPECT_TRUE(app->lifecycle.CreateCatalogueFromTemplate(created, true));
        app->config.ConnStr = BuildJetConnectionString(created);
        return true;
    };
    {
        // Built in an inner scope so the window is destroyed before pellmora.ini is read back
        // below.
        TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter,
                    sourceDialogs, app->volumes, app->paths.programDir(), player});
        EXPECT_FALSE(w.NoCatalogue());
        EXPECT_EQ(w.windowTitle(), "Pellmora");
        EXPECT_GE(w.minimumWidth(), 620);
        w.show();
        // Showing the window releases the splash at least once, as counted by the scripted
        // prompter.
        EXPECT_GE(prompter.splashReleases, 1);
        EXPECT_FALSE(w.findChild<QAction*>("DebugItem")->isVisible());
        EXPECT_FALSE(w.findChild<QAction*>("ClearPassItem")->isEnabled());
        EXPECT_EQ(w.findChild<QAction*>("ExitItem")->shortcut(), QKeySequence("Alt+X"));
        // Written already: a crash now keeps the choice, and pellmora-cli finds it.
        EXPECT_EQ(
            GetDataSource(IniFile(program.path("pellmora.ini")).value("DataSource", "ConnStr")),
            created);
        // Exit is clicked before the scope ends, so the saved file is checked both before and
        // after the window goes.
        w.ExitItemClick();
    }
    const IniFile ini(program.path("pellmora.ini"));
    EXPECT_EQ(GetDataSource(ini.value("DataSource", "ConnStr")), created);

    // The next start opens it without a dialog.
    app = makeApp();
    catalogueDialogs.selections.clear();
    TfrmMain again({app->config, app->dm, app->lifecycle, app->session, app->prompter,
                    sourceDialogs, app->volumes, app->paths.programDir(), player});
    EXPECT_FALSE(again.NoCatalogue());
    EXPECT_TRUE(catalogueDialogs.selections.isEmpty());
    EXPECT_EQ(app->dm.MainADOConnection.FileName(), created);
}

TEST_F(MainWindow, LeavingTheSelectionDialogEndsWithoutAWindowButSavesTheConfiguration) {
    {
        // No onSelect is set here, so the scripted selection ends without a catalogue; one ask
        // with mode 0 is recorded.
        TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter,
                    sourceDialogs, app->volumes, app->paths.programDir(), player});
        EXPECT_TRUE(w.NoCatalogue());
        EXPECT_EQ(catalogueDialogs.selections, QList<int>({0}));
    }
    // The configuration file is written even though no window came up.
    EXPECT_TRUE(QFile::exists(program.path("pellmora.ini")));
}

TEST_F(MainWindow, ACatalogueGivenForThisRunLeavesTheConfiguredOne) {
    const QString configured = newCatalogue("Configured.pmc");
    const QString given = newCatalogue("Given.pmc");
    app->config.ConnStr = BuildJetConnectionString(configured);
    ASSERT_TRUE(app->config.Save());
    // The bytes before this run let the check at the end prove the file was rewritten while its
    // ConnStr stayed the configured one.
    const QByteArray before = test::readFile(program.path("pellmora.ini"));
    // The given catalogue is opened for this run only: the connection uses it, but the saved
    // ConnStr keeps the configured path.
    app->config.UseCatalogueForThisRun(BuildJetConnectionString(given));
    {
        TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter,
                    sourceDialogs, app->volumes, app->paths.programDir(), player});
        ASSERT_FALSE(w.NoCatalogue());
        EXPECT_EQ(app->dm.MainADOConnection.FileName(), given);
        w.show();
        w.ExitItemClick();
    }
    const IniFile ini(program.path("pellmora.ini"));
    EXPECT_EQ(GetDataSource(ini.value("DataSource", "ConnStr")), configured);
    EXPECT_NE(test::readFile(program.path("pellmora.ini")), before);  // the rest was saved

    // A missing one: the selection dialog, as for a configured one that is gone.
    app = makeApp();
    // A given catalogue whose file does not exist falls back to the selection dialog with mode 0
    // and no message box, and the saved ConnStr is still untouched.
    app->config.UseCatalogueForThisRun(BuildJetConnectionString(program.path("missing.pmc")));
    {
        TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter,
                    sourceDialogs, app->volumes, app->paths.programDir(), player});
        EXPECT_TRUE(w.NoCatalogue());
        EXPECT_EQ(catalogueDialogs.selections, QList<int>({0}));
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
    EXPECT_EQ(GetDataSource(IniFile(program.path("pellmora.ini")).value("DataSource", "ConnStr")),
              configured);
}

TEST_F(MainWindow, SecurityMenuFollowsTheCurrentPassword) {
    app->config.ConnStr = BuildJetConnectionString(newCatalogue());
    ASSERT_TRUE(app->config.Save());
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    // The item's state is checked only after aboutToShow, so the menu refreshes ClearPassItem when
    // it is about to open, not when the password changes.
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("pw"), 0);
    Q_EMIT w.findChild<QMenu*>("SecurityMenu")->aboutToShow();
    EXPECT_TRUE(w.findChild<QAction*>("ClearPassItem")->isEnabled());
    // After clearing, the item is disabled at once, without another aboutToShow.
    w.ClearPassItemClick();
    EXPECT_EQ(prompter.messages.last().text, "Password cleared.");
    EXPECT_EQ(prompter.messages.last().caption, "Clear password...");
    EXPECT_FALSE(w.findChild<QAction*>("ClearPassItem")->isEnabled());
}

TEST_F(MainWindow, FileOperationsIsOneChildWindow) {
    app->config.ConnStr = BuildJetConnectionString(newCatalogue());
    ASSERT_TRUE(app->config.Save());
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    QAction* item = w.findChild<QAction*>("FileOperationsItem");
    ASSERT_TRUE(item->isEnabled());
    EXPECT_TRUE(w.findChild<QAction*>("RecheckItem")->isEnabled());
    // Triggering opens the file operations list; the window hands back the same object and exactly
    // one exists.
    item->trigger();
    TfrmFOList* list = w.findChild<TfrmFOList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(w.FileOperationsWindow(), list);
    EXPECT_EQ(w.findChildren<TfrmFOList*>().size(), 1);
}

// An Info mode without a stored width shows its header and values whole; the width the
// user drags the column to is kept by refreshes and by the mode's return.
TEST_F(MainWindow, TheInfoColumnShowsItsValuesWholeAndKeepsTheUsersWidth) {
    // Two sizes of 5 and 13 digits, so the column's whole width is set by the longer value.
    const QString path = newCatalogue();
    patch(path, {"INSERT INTO MAIN_TABLE (NAME, FILESIZE) VALUES ('small', '28201'), "
                 "('large', '2820123456789')"});
    app->config.ConnStr = BuildJetConnectionString(path);
    ASSERT_TRUE(app->config.Save());
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    w.resize(900, 600);
    w.show();
    // Info mode 1 shows FileSize as column 1 of the main list.
    w.DataBase().SetInfoMode(1);
    auto* list = w.findChild<QTreeView*>("MainListView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "FileSize");
    EXPECT_GE(list->columnWidth(1), 50);
    EXPECT_GE(list->columnWidth(1), WholeWidth(list, 1));

    // The column's left edge is what the user drags.
    QWidget* header = list->header()->viewport();
    // Pressing at column 1's left edge grabs the handle between it and column 0; moving 40 pixels
    // left must widen column 1 by 40.
    const int edge = list->header()->sectionViewportPosition(1);
    const auto mouse = [&](QEvent::Type type, int x, Qt::MouseButton button) {
        // During the move no button changes, but the held buttons still include the left one, so
        // the header sees a drag.
        QMouseEvent e(type, QPointF(x, 5), header->mapToGlobal(QPointF(x, 5)), button,
                      button == Qt::NoButton ? Qt::LeftButton : button, Qt::NoModifier);
        QApplication::sendEvent(header, &e);
    };
    const int wanted = list->columnWidth(1) + 40;
    mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton);
    mouse(QEvent::MouseMove, edge - 40, Qt::NoButton);
    mouse(QEvent::MouseButtonRelease, edge - 40, Qt::LeftButton);
    ASSERT_EQ(list->columnWidth(1), wanted);
    // A refresh and a switch to mode 0 and back must both keep the width the user dragged to.
    w.DataBase().RefreshList();
    EXPECT_EQ(list->columnWidth(1), wanted);
    w.DataBase().SetInfoMode(0);
    w.DataBase().SetInfoMode(1);
    EXPECT_EQ(list->columnWidth(1), wanted);
}

// "Select Database..." may be cancelled back to the catalogue that was open; "E&xit" still
// ends the program.
TEST_F(MainWindow, SelectDatabaseCanGoBackToTheOpenCatalogue) {
    const QString current = newCatalogue();
    app->config.ConnStr = BuildJetConnectionString(current);
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    w.show();
    catalogueDialogs.selections.clear();
    catalogueDialogs.cancellable.clear();
    // The scripted dialog cancels once: the first trigger returns to the open catalogue, and the
    // second, not cancelled, hides the window.
    catalogueDialogs.cancels = 1;
    w.findChild<QAction*>("SelectDBItem")->trigger();
    EXPECT_EQ(catalogueDialogs.cancellable, QList<bool>({true}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(app->dm.MainADOConnection.Connected());
    EXPECT_EQ(app->dm.MainADOConnection.FileName(), current);
    // Cancelling leaves both the live connection and ConnStr on the catalogue that was open.
    EXPECT_EQ(GetDataSource(app->config.ConnStr), current);

    w.findChild<QAction*>("SelectDBItem")->trigger();
    EXPECT_EQ(catalogueDialogs.cancellable, QList<bool>({true, true}));
    EXPECT_FALSE(w.isVisible());
}

// No progress window stands beside the question, nor after a "No".
TEST_F(MainWindow, TheBackupsProgressComesOnlyAfterTheQuestion) {
    app->config.ConnStr = BuildJetConnectionString(newCatalogue("Films.pmc"));
    // The backup folder lies in the program folder, so the copy's path can be checked directly.
    app->config.DBBackupFolder = program.path("DBBackup/");
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    w.show();
    int asked = 0;
    // Called for each message; only the backup question counts, and at that moment no progress
    // dialog may exist yet.
    prompter.onMessage = [&](const test::ScriptedPrompter::Message& m) {
        if (!m.text.startsWith("Old backup will be erazed.")) return;
        ++asked;
        EXPECT_EQ(w.findChild<QProgressDialog*>("BackupProgress"), nullptr);
    };
    // One scripted answer per trigger: after No no backup file exists, after Yes one named like
    // the catalogue does.
    for (const Answer a : {Answer::No, Answer::Yes}) {
        prompter.answers = {a};
        w.findChild<QAction*>("BackupDBItem")->trigger();
        EXPECT_EQ(w.findChild<QProgressDialog*>("BackupProgress"), nullptr);
        EXPECT_EQ(QFile::exists(program.path("DBBackup/Films.pmc")), a == Answer::Yes);
    }
    EXPECT_EQ(asked, 2);
    prompter.onMessage = nullptr;
}

// A key that a shipped tip names is a key of the window: a command's or a menu's.
TEST_F(MainWindow, TheKeysTheTipsNameWork) {
    app->config.ConnStr = BuildJetConnectionString(newCatalogue());
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    QStringList keys;
    // Every shortcut of every action, plus the Alt key of each top menu's mnemonic, for example
    // "&File" giving "Alt+F".
    for (QAction* a : w.findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts()) keys << k.toString();
    for (QAction* m : w.findChild<QMenuBar*>("MainMenu")->actions())
        keys << QKeySequence::mnemonic(m->text()).toString();
    QFile tips(PELLMORA_TEST_DIR "/../resources/pellmora.tips");
    ASSERT_TRUE(tips.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(tips.readAll());
    // Matches keys such as "Ctrl+P", "Alt+X" or "F5" in the tips text; capture 1 is the whole key
    // as QKeySequence writes it.
    const QRegularExpression named("\\b((Ctrl|Shift|Alt)\\+([A-Z]|F\\d+)|F\\d+)\\b");
    int checked = 0;
    for (const QRegularExpressionMatch& m : named.globalMatch(text)) {
        EXPECT_TRUE(keys.contains(m.captured(1))) << m.captured(1).toStdString();
        ++checked;
    }
    // At least five matches, so an empty or unread tips file cannot pass with no checks.
    EXPECT_GE(checked, 5);
}

TEST_F(MainWindow, LangFileIsLookedUpInTheLanguageFolder) {
    // The ini names only a file; the window looks for it in the Languages folder of the program
    // folder.
    test::writeFile(program.path("pellmora.ini"), "[Shell_General]\nLangFile=Deutsch.lng\n");
    app->config.Load();
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    EXPECT_EQ(w.LangFilePath(), program.path("Languages/Deutsch.lng"));
}

}  // namespace
