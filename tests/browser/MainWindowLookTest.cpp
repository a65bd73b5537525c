/*
 * Checks that the main window's look survives a restart, and exercises the workspace, toggle-all,
 * window-list and float-bar commands. The Look fixture seeds a catalogue with four records and
 * saves its connection string. start() then plays a program launch: it drops any window, builds a
 * fresh app over the same folder and shows a new TfrmMain. layout() snapshots every panel and
 * toolbar so a test can compare the window before and after a restart or workspace load. Tests
 * must call start() before touching w.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QTreeView>

#include "app/IniFile.h"
#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/FloatUnit.h"
#include "browser/ui/MainAppearance.h"
#include "browser/ui/WindowList.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Processing events several times also handles events that were posted while earlier ones were
// being handled, so geometry read afterwards reflects finished show, resize and dock moves.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

struct Look : CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    void SetUp() override {
        CatalogueFixture::SetUp();
        const QString path = newCatalogue();
        // 'one' has an empty category, 'two' and 'four' are Drama and 'three' is Comedy. A Drama
        // filter must therefore leave exactly two rows.
        patch(path, {"INSERT INTO MAIN_TABLE (NAME, CATEGORY) VALUES ('one', ''), "
                     "('two', 'Drama'), ('three', 'Comedy'), ('four', 'Drama')"});
        // The config is saved so that every later start() reads this catalogue. A failed save
        // aborts the test inside SetUp.
        app->config.ConnStr = BuildJetConnectionString(path);
        ASSERT_TRUE(app->config.Save());
    }
    // A new start of the program on the same folder.
    void start() {
        // The old window goes first, before the app whose services it was built from is replaced.
        w.reset();
        app = makeApp();
        w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        // NoCatalogue() being false means the saved connection string opened the catalogue.
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
        settle();
    }
    template <class T>
    T* child(const char* name) {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Hidden panels and toolbars map to an empty QRect, so stale geometry of something not shown
    // never counts in a comparison. A floating dock keeps its own geometry even when it lies
    // outside the window.
    QHash<QString, QRect> layout() {
        QHash<QString, QRect> out;
        for (const QString& n : w->Appearance().PanelNames()) {
            auto* d = w->findChild<QDockWidget*>(n);
            // A tab behind another lies outside the window.
            const bool shown =
                !d->isHidden() && (d->isFloating() || w->rect().contains(d->geometry().center()));
            out[n] = shown ? d->geometry() : QRect();
        }
        for (const QString& n : w->Appearance().ToolbarNames())
            if (auto* t = w->findChild<QToolBar*>(n))
                out[n] = t->isHidden() ? QRect() : t->geometry();
        return out;
    }
    // Captions are kept in model order, unsorted, so a caller can check the sort as well as the
    // content.
    QStringList titles() {
        QStringList out;
        for (int i = 0; i < w->DataBase().Model()->rowCount(); ++i)
            out << w->DataBase().Model()->Row(i).Caption;
        return out;
    }
};

TEST_F(Look, TheWindowComesBackAsTheUserLeftIt) {
    QHash<QString, QRect> before;
    QRect normal;
    start();
    {
        w->setGeometry(30, 40, 700, 520);
        settle();
        // The normal geometry is taken before maximising, so the showNormal() check at the end
        // proves the restored geometry is stored apart from the maximised state.
        normal = w->geometry();
        w->findChild<QDockWidget*>("DockableDiscPanel")->hide();
        w->findChild<QToolBar*>("WorkSpaceToolbar")->show();
        w->resizeDocks({w->findChild<QDockWidget*>("DockableActionPanel")}, {230}, Qt::Horizontal);
        w->DataBase().SetInfoMode(imCategory);
        w->DataBase().HeaderClick(1);  // by category
        w->Browser().SelectCategory("Drama");
        w->DataBase().RefreshList();
        w->showMaximized();
        settle();
        before = layout();
        // The window is closed through the exit command, because the ini checks below depend on
        // what that path writes.
        w->ExitItemClick();
        w.reset();
    }
    const IniFile ini(program.path("pellmora.ini"));
    EXPECT_EQ(ini.value("Shell_Appearance", "frmMain_WindowState"), "max");
    EXPECT_EQ(ini.value("Params_frmMain_FilterInfo", "CatList"), "\"Drama\"");
    EXPECT_EQ(ini.value("DefWorkSpace_DockableDiscPanel", "Visible"), "0");

    start();
    EXPECT_TRUE(w->isMaximized());
    const auto after = layout();
    // A panel missing from the new snapshot reads as an empty QRect, which matches only if it was
    // also hidden before.
    for (const QString& n : before.keys()) EXPECT_EQ(before[n], after[n]) << n.toStdString();
    EXPECT_EQ(w->DataBase().Model()->InfoColumnId(), imCategory);
    EXPECT_EQ(w->DataBase().Model()->ColumnToSort, 1);
    EXPECT_EQ(w->Browser().Filter.CatList, QStringList({"Drama"}));
    // Only the two Drama records remain, and their order shows the sort by column 1 came back.
    EXPECT_EQ(titles(), QStringList({"four", "two"}));
    w->showNormal();
    settle();
    EXPECT_EQ(w->geometry(), normal);
}

// The stored layout covers the toolbars and panels the window has, and no others.
TEST_F(Look, TheLayoutKnowsTheToolbarsAndPanelsTheWindowMade) {
    start();
    QStringList toolbars = w->Appearance().ToolbarNames();
    // Both lists are sorted, so the check does not depend on the order in which the window created
    // them.
    toolbars.sort();
    EXPECT_EQ(toolbars.join(" ").toStdString(),
              "DataBaseToolbar FilterToolbar MenuBar NavToolbar StdToolbar StyleToolbar "
              "TinyMenuToolbar ToolsToolbar WindowListToolbar WorkSpaceToolbar");
    QStringList panels = w->Appearance().PanelNames();
    panels.sort();
    EXPECT_EQ(panels.join(" ").toStdString(),
              "DockableActionPanel DockableDataPanel DockableDiscPanel DockableViewPanel");
}

// Saves the arranged window as workspace "Preview", hides two panels, then loads it back from the
// menu and expects the same layout. Saving again under that name asks about overwriting, and
// deleting removes both the file and the combo entry.
TEST_F(Look, WorkspaceCommandsFromTheConfigMenuAndToolbar) {
    start();
    w->findChild<QDockWidget*>("DockableViewPanel")->show();
    settle();
    const auto arranged = layout();
    // The name is consumed by the prompt the save command raises.
    prompter.queryAnswers.push_back(QString("Preview"));
    child<QAction>("SaveWorkspaceItem")->trigger();
    EXPECT_TRUE(QFile::exists(app->config.WorkSpacesFolder + "/Preview.ws"));
    auto* combo = child<QComboBox>("WorkSpaces");
    EXPECT_EQ(combo->currentText(), "Preview");
    EXPECT_EQ(combo->toolTip(), "Select workspace layout");

    w->findChild<QDockWidget*>("DockableViewPanel")->hide();
    w->findChild<QDockWidget*>("DockableDataPanel")->hide();
    settle();
    auto* menu = child<QMenu>("WorkSpaceMenu");
    // Emitting aboutToShow by hand makes the menu fill its entries without popping up. "Preview"
    // is then the only workspace, hence one action.
    Q_EMIT menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    settle();
    const auto back = layout();
    for (const QString& n : arranged.keys()) EXPECT_EQ(arranged[n], back[n]) << n.toStdString();

    // The Ok answer is consumed by the overwrite question, which the next check reads back.
    prompter.answers.push_back(Answer::Ok);
    child<QAction>("SaveWorkspaceBtn")->trigger();
    EXPECT_EQ(prompter.messages.last().text, "Overrite workspace?");
    child<QAction>("DeleteWorkspaceItem")->trigger();
    EXPECT_TRUE(combo->currentText().isEmpty());
    EXPECT_FALSE(QFile::exists(app->config.WorkSpacesFolder + "/Preview.ws"));
}

TEST_F(Look, ToggleAllWindowListAndFloatBar) {
    start();
    // The first trigger hides every panel and the second brings them back. Only the data panel is
    // checked after the second.
    child<QAction>("ToggleAllItem")->trigger();
    for (const QString& n : w->Appearance().PanelNames())
        EXPECT_TRUE(w->findChild<QDockWidget*>(n)->isHidden()) << n.toStdString();
    child<QAction>("ToggleAllItem")->trigger();
    EXPECT_FALSE(w->findChild<QDockWidget*>("DockableDataPanel")->isHidden());

    // Attaching the window list hides its own toolbar and makes the Detach command visible
    // instead.
    child<QAction>("AttachItem")->trigger();
    EXPECT_TRUE(w->WindowList()->Attached());
    EXPECT_TRUE(w->findChild<QToolBar*>("WindowListToolbar")->isHidden());
    EXPECT_TRUE(child<QAction>("DetachItem")->isVisible());

    ASSERT_TRUE(w->FloatBar());
    EXPECT_EQ(w->FloatBar()->isVisible(), app->config.ShowFloatBar);
    // The 50 item stores 128 in the config, and the value must still be there after the restart
    // below.
    w->FloatBar()->findChild<QAction*>("Transparency50Item")->trigger();
    EXPECT_EQ(app->config.FloatBarTransparency, 128);
    w->showMinimized();
    settle();
    // The signal is emitted directly in place of a user's click on the float bar, and it must
    // un-minimise the window.
    Q_EMIT w->FloatBar()->restoreRequested();
    settle();
    EXPECT_FALSE(w->isMinimized());

    w->ExitItemClick();
    start();
    EXPECT_TRUE(w->WindowList()->Attached());
    EXPECT_EQ(app->config.FloatBarTransparency, 128);
}

TEST_F(Look, AHandEditedConfigurationNeverPutsTheWindowOrAPanelOffScreen) {
    // The ini is written before the first start(), so the very first window reads these hand-made
    // values.
    IniFile ini(program.path("pellmora.ini"));
    ini.setValue("Shell_Appearance", "frmMain_Left", "-5000");
    ini.setValue("Shell_Appearance", "frmMain_Top", "99999");
    ini.setValue("Shell_Appearance", "frmMain_ClientWidth", "-3");
    ini.setValue("Shell_Appearance", "frmMain_ClientHeight", "tall");
    ini.setValue("Shell_Appearance", "frmMain_WindowState", "sideways");
    const char* panel = "DefWorkSpace_DockableActionPanel";
    // The action panel is given a Rev above the data panel's 1999, along with an unknown dock
    // side, a dock name that does not exist, a far off-screen float position and a negative width.
    ini.setValue(panel, "Rev", "2000");
    ini.setValue(panel, "Visible", "1");
    ini.setValue(panel, "DockedTo", "+");
    ini.setValue(panel, "LastDock", "NoSuchDock");
    ini.setValue(panel, "FloatLeft", "-9000");
    ini.setValue(panel, "FloatTop", "-9000");
    ini.setValue(panel, "DPFloatingWidth", "-50");
    ini.setValue("DefWorkSpace_DockableDataPanel", "Rev", "1999");
    ini.setValue("DefWorkSpace_DockableDataPanel", "Visible", "0");
    ini.setValue("Float_Bar", "frmFloatBar_Left", "-777");
    ASSERT_TRUE(ini.save());

    start();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // An unknown window state such as "sideways" leaves the window normal. A negative width and a
    // non-numeric height still give a window at least 620 wide, with its centre on the screen.
    EXPECT_FALSE(w->isMaximized());
    EXPECT_TRUE(screen.contains(w->geometry().center()));
    EXPECT_GE(w->width(), 620);
    auto* actions = w->findChild<QDockWidget*>("DockableActionPanel");
    EXPECT_TRUE(actions->isFloating());
    // The message prints x, so a failure shows where the panel ended.
    EXPECT_TRUE(screen.contains(actions->geometry())) << actions->geometry().x();
    EXPECT_FALSE(w->findChild<QDockWidget*>("DockableDataPanel")->isHidden());
    // A float bar placed at -777 is put back 20 pixels inside the screen's left edge.
    EXPECT_EQ(w->FloatBar()->x(), screen.x() + 20);
}

}  // namespace
