/*
 * Checks TMainAppearance against a real QMainWindow that Frame builds with four dock panels, five
 * named toolbars and hooks that copy a ViewState into and out of each TAppearance. The tests cover
 * saving at exit and loading at start through the config file, and saving, choosing, overwriting
 * and deleting workspace files, with a ScriptedPrompter answering the dialogs. They also cover the
 * theme and menu style controls, ToggleAll, and where the window list sits. Layouts are compared
 * as geometryOf snapshots taken before and after a round trip, so every panel and toolbar must
 * come back to the same rectangle.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

#include "app/IniFile.h"
#include "app/IniUnit.h"
#include "browser/ui/MainAppearance.h"
#include "browser/ui/WindowList.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

// Five passes give the deferred show, hide and resize events time to be handled before any
// geometry is read.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// What the window itself would keep: the list's view state and the filters.
struct ViewState {
    int infoMode = 0;
    int page = 0;
    QStringList catList;
    // Counts the refreshList hook calls, so the tests can see how often the workspace list was
    // rebuilt.
    int refreshes = 0;
};

// The main window's dockable panels.
const QStringList kPanels = {"DockableDataPanel", "DockableDiscPanel", "DockableActionPanel",
                             "DockableViewPanel"};

// A main window frame with the toolbars and panels the appearance knows by name.
struct Frame {
    QMainWindow window;
    ViewState view;
    // Members are destroyed in reverse order, so the appearance goes before the window and the
    // view that it and its hook lambdas refer to.
    std::unique_ptr<TMainAppearance> appearance;

    Frame(TIniConfig& config, Prompter& prompter) {
        window.setObjectName("frmMain");
        window.setMinimumSize(620, 460);
        window.setCentralWidget(new QLabel("client"));
        window.setDockNestingEnabled(true);
        for (const QString& name : kPanels) {
            auto* d = new QDockWidget(name, &window);
            d->setObjectName(name);
            d->setWidget(new QLabel(name));
            // The Action and View panels dock on the right, and the Data and Disc panels dock on
            // the left.
            window.addDockWidget(name.contains("Action") || name.contains("View")
                                     ? Qt::RightDockWidgetArea
                                     : Qt::LeftDockWidgetArea,
                                 d);
        }
        for (const char* name :
             {"MenuBar", "StdToolbar", "WorkSpaceToolbar", "StyleToolbar", "WindowListToolbar"}) {
            auto* t = new QToolBar(name, &window);
            t->setObjectName(name);
            t->addAction(name);
            window.addToolBar(t);
        }
        // capture fills a TAppearance from the view before it is written out, and apply copies a
        // loaded one back. Both capture this, which stays valid because appearance is a member of
        // the same Frame.
        TAppearanceHooks hooks;
        hooks.capture = [this](TAppearance& a) {
            a.InfoColumnId = view.infoMode;
            a.ActionsActivePage = view.page;
            a.Filter.CatList = view.catList;
        };
        hooks.apply = [this](const TAppearance& a) {
            view.infoMode = a.InfoColumnId;
            view.page = a.ActionsActivePage;
            view.catList = a.Filter.CatList;
        };
        hooks.refreshList = [this] { ++view.refreshes; };
        appearance = std::make_unique<TMainAppearance>(window, config, prompter, std::move(hooks));
        // These calls fill the two toolbars with the controls that later tests fetch, such as
        // WorkSpacesCombo, StyleCombo and MenuStyleCombo.
        appearance->BuildWorkSpaceToolbar(window.findChild<QToolBar*>("WorkSpaceToolbar"));
        appearance->BuildStyleToolbar(window.findChild<QToolBar*>("StyleToolbar"));
        // This is a default size, which arrange replaces with 760 by 560.
        window.resize(900, 650);
    }
    QDockWidget* dock(const char* name) { return window.findChild<QDockWidget*>(name); }
    QToolBar* bar(const char* name) { return window.findChild<QToolBar*>(name); }
};

// Hidden docks and toolbars are stored as an empty QRect, so a hidden item matches another hidden
// one whatever its last geometry was. The main window is stored under the key "window".
QHash<QString, QRect> geometryOf(Frame& f) {
    QHash<QString, QRect> out;
    for (const QString& n : f.appearance->PanelNames()) {
        auto* d = f.window.findChild<QDockWidget*>(n);
        out[n] = d->isHidden() ? QRect() : d->geometry();
    }
    for (QToolBar* t : f.window.findChildren<QToolBar*>())
        out[t->objectName()] = t->isHidden() ? QRect() : t->geometry();
    out["window"] = f.window.geometry();
    return out;
}

class MainAppearanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config{dir.path() + "/pellmora.ini", paths};
    test::ScriptedPrompter prompter;

    // Workspace files go inside the temporary directory and are removed with it.
    void SetUp() override { config.WorkSpacesFolder = dir.path() + "/WorkSpaces"; }

    // The user's arrangement: a narrower, taller window, Description hidden, the
    // action panel wider, the Style toolbar on a row of its own.
    void arrange(Frame& f) {
        f.window.setGeometry(60, 40, 760, 560);
        f.window.show();
        settle();
        f.dock("DockableDiscPanel")->hide();
        f.window.addToolBarBreak();
        f.window.addToolBar(f.bar("StyleToolbar"));
        settle();
        // This widens the action panel to 260 pixels, a layout that the round trips must reproduce
        // exactly.
        f.window.resizeDocks({f.dock("DockableActionPanel")}, {260}, Qt::Horizontal);
        settle();
        // Sets infoMode 5, page 3 and a category list with an empty first entry, and resets
        // refreshes to 0.
        f.view = {5, 3, {"", "Drama"}, 0};
    }
};

// The first Frame lives in its own block, so it is gone before the second one reads the same
// config file.
TEST_F(MainAppearanceTest, SavedAtExitAndLoadedAtStart) {
    QHash<QString, QRect> before;
    {
        Frame f(config, prompter);
        arrange(f);
        before = geometryOf(f);
        f.appearance->SaveAppearance();
    }
    const IniFile ini(config.FileName());
    // The client width equals the 760 set by arrange. CatList is stored as a quoted comma list,
    // and its empty first entry produces the leading comma.
    EXPECT_EQ(ini.value("Shell_Appearance", "frmMain_ClientWidth"), "760");
    EXPECT_EQ(ini.value("Params_frmMain", "InfoColumnId"), "5");
    EXPECT_EQ(ini.value("Params_frmMain_FilterInfo", "CatList"), "\",Drama\"");
    EXPECT_EQ(ini.value("DefWorkSpace_DockableDiscPanel", "Visible"), "0");

    // The new frame starts with a zeroed view, so the 5, 3 and Drama values can only come from
    // LoadAppearanceAtStart.
    Frame g(config, prompter);
    g.appearance->LoadAppearanceAtStart();
    g.window.show();
    settle();
    const auto after = geometryOf(g);
    for (const QString& n : before.keys()) EXPECT_EQ(before[n], after[n]) << n.toStdString();
    EXPECT_EQ(g.view.infoMode, 5);
    EXPECT_EQ(g.view.page, 3);
    EXPECT_EQ(g.view.catList, QStringList({"", "Drama"}));
}

TEST_F(MainAppearanceTest, WorkspaceRoundTripAndCommands) {
    Frame f(config, prompter);
    arrange(f);
    const auto arranged = geometryOf(f);

    // The queued answer "Narrow" becomes the name given to the query dialog that
    // SaveAsNewWorkspaceClick opens.
    prompter.queryAnswers.push_back(QString("Narrow"));
    f.appearance->SaveAsNewWorkspaceClick();
    ASSERT_EQ(prompter.queries.size(), 1);
    EXPECT_EQ(prompter.queries[0].caption, "Save current workspace as...");
    EXPECT_EQ(prompter.queries[0].prompt, "Name:");
    EXPECT_EQ(f.appearance->WorkSpacesCombo()->currentText(), "Narrow");
    EXPECT_EQ(f.appearance->WorkSpacesCombo()->count(), 1);
    EXPECT_EQ(f.view.refreshes, 1);
    // Without the appearance setting the file holds the layout only.
    const IniFile file(config.WorkSpacesFolder + "/Narrow.ws");
    EXPECT_TRUE(file.hasKey("WorkSpace_DockableActionPanel", "DPDockedWidth"));
    EXPECT_FALSE(file.hasKey("Params_frmMain", "InfoColumnId"));
    EXPECT_FALSE(file.hasKey("Shell_Appearance", "frmMain_Left"));

    // Rearranged, then the workspace is chosen again.
    f.dock("DockableDiscPanel")->show();
    f.dock("DockableViewPanel")->hide();
    f.window.addToolBar(Qt::BottomToolBarArea, f.bar("StyleToolbar"));
    settle();
    // Choosing the saved workspace has to undo the shown Disc panel, the hidden View panel and the
    // moved Style toolbar, and it adds one refresh.
    f.appearance->WorkspaceChosen("Narrow");
    settle();
    const auto back = geometryOf(f);
    for (const QString& n : arranged.keys()) EXPECT_EQ(arranged[n], back[n]) << n.toStdString();
    EXPECT_EQ(f.view.refreshes, 2);

    // Saving over it asks first.
    prompter.answers.push_back(Answer::Cancel);
    f.appearance->SaveWorkspaceClick();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Overrite workspace?");

    // A missing workspace only relists.
    f.appearance->WorkspaceChosen("Gone");
    // Across the cancelled save and the missing workspace, the count rises by two, from 2 to 4.
    EXPECT_EQ(f.view.refreshes, 4);

    // The combo box and the Narrow.ws file both end up empty or gone.
    f.appearance->DeleteWorkspaceClick();
    EXPECT_TRUE(f.appearance->WorkSpacesCombo()->currentText().isEmpty());
    EXPECT_EQ(f.appearance->WorkSpacesCombo()->count(), 0);
    EXPECT_FALSE(QFile::exists(config.WorkSpacesFolder + "/Narrow.ws"));
}

TEST_F(MainAppearanceTest, LayoutOnlyWorkspaceLoadedWithAppearanceOnFallsBackToFixedDefaults) {
    Frame f(config, prompter);
    arrange(f);
    // The menu style is changed to fmsEnable before saving, so the later fmsAuto can only come
    // from the fallback default.
    f.appearance->SetMenuStyle(fmsEnable);
    f.appearance->WorkSpacesCombo()->setEditText("Plain");
    f.appearance->SaveWorkspaceClick();
    // The workspace was saved with this setting off, so when it is turned on, loading finds no
    // appearance keys and uses the fixed defaults.
    config.InclAppearanceInfoInWorkLayaut = true;
    f.appearance->WorkspaceChosen("Plain");
    EXPECT_EQ(f.appearance->MenuStyle(), fmsAuto);
    EXPECT_EQ(f.view.infoMode, 0);
    EXPECT_EQ(f.view.page, 0);
    EXPECT_EQ(f.view.catList, QStringList({"", "Drama"}));  // no fixed default: kept

    // With the setting on, the appearance travels with the workspace.
    f.view.infoMode = 6;
    // Plain already exists, so this save asks to overwrite, and the Ok answer lets it write
    // infoMode 6 together with the layout.
    prompter.answers.push_back(Answer::Ok);
    f.appearance->SaveWorkspaceClick();
    f.view.infoMode = 1;
    f.appearance->WorkspaceChosen("Plain");
    EXPECT_EQ(f.view.infoMode, 6);
}

TEST_F(MainAppearanceTest, StyleControls) {
    // SetXPStyles changes the style of the whole application, so the original is saved here and
    // restored at the end for the other tests.
    const QString original = QApplication::style()->name();
    Frame f(config, prompter);
    const QString desktop = f.appearance->Theme();
    EXPECT_TRUE(f.appearance->XPStyles());
    f.appearance->SetTheme("NoSuchStyle");
    EXPECT_EQ(f.appearance->Theme(), desktop);
    f.appearance->SetXPStyles(false);
    // With XP styles off, the effective style is forced to Fusion whatever theme is chosen.
    EXPECT_EQ(f.appearance->EffectiveStyle(), "Fusion");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    f.appearance->SetXPStyles(true);
    EXPECT_EQ(f.appearance->EffectiveStyle(), desktop);

    // An uninstalled theme in the file is ignored too.
    IniFile ini;
    ini.setValue("Shell_Appearance", "Theme", "Aqua Deluxe");
    ini.setValue("Shell_Appearance", "MenuStyle", "fmsDisable");
    f.appearance->ReadAppearance(ini);
    EXPECT_EQ(f.appearance->Theme(), desktop);
    // The stored value fmsDisable shows in the combo box as "Flat Disable".
    EXPECT_EQ(f.window.findChild<QComboBox*>("MenuStyleCombo")->currentText(), "Flat Disable");
    EXPECT_EQ(f.window.findChild<QComboBox*>("StyleCombo")->currentText(), desktop);
    QApplication::setStyle(original);
}

TEST_F(MainAppearanceTest, ToggleAllHidesAndRestoresThePanelsItHid) {
    Frame f(config, prompter);
    f.window.show();
    settle();
    f.dock("DockableViewPanel")->hide();
    // The first toggle hides every panel and sets TabShow. The second toggle brings back only the
    // panels that were visible before, so the View panel hidden beforehand stays hidden.
    f.appearance->ToggleAll();
    EXPECT_TRUE(f.appearance->TabShow());
    for (const QString& n : f.appearance->PanelNames())
        EXPECT_TRUE(f.window.findChild<QDockWidget*>(n)->isHidden());
    f.appearance->ToggleAll();
    EXPECT_FALSE(f.appearance->TabShow());
    EXPECT_FALSE(f.dock("DockableDataPanel")->isHidden());
    EXPECT_FALSE(f.dock("DockableActionPanel")->isHidden());
    EXPECT_TRUE(f.dock("DockableViewPanel")->isHidden());
}

TEST_F(MainAppearanceTest, WindowListInItsToolbarOrAttachedToTheMenuBar) {
    Frame f(config, prompter);
    // The MDI area replaces the label as the central widget, and the window list builds one button
    // for each subwindow.
    auto* mdi = new QMdiArea;
    f.window.setCentralWidget(mdi);
    TWindowList list(*mdi, *f.bar("WindowListToolbar"), *f.bar("MenuBar"));
    f.appearance->SetWindowList(&list);
    f.window.show();
    list.InitialShow();
    EXPECT_TRUE(list.Shown());
    mdi->addSubWindow(new QLabel("one"))->setWindowTitle("One");
    mdi->addSubWindow(new QLabel("two"))->setWindowTitle("Two");
    settle();
    EXPECT_EQ(list.ButtonCount(), 2);
    EXPECT_EQ(list.AttachItem()->toolTip(), "Attach to menu");
    EXPECT_EQ(list.DetachItem()->toolTip(), "Detach from menu");

    // Attaching hides the window list toolbar and moves both buttons into the menu bar toolbar,
    // where the detach item appears.
    list.AttachItem()->trigger();
    EXPECT_TRUE(list.Attached());
    EXPECT_TRUE(f.bar("WindowListToolbar")->isHidden());
    EXPECT_TRUE(list.DetachItem()->isVisible());
    EXPECT_EQ(list.ButtonCount(), 2);
    EXPECT_TRUE(list.ShowItem()->isChecked());

    // Hidden and shown again: still in the menu bar.
    list.ShowItem()->trigger();
    EXPECT_FALSE(list.Shown());
    EXPECT_FALSE(list.DetachItem()->isVisible());
    list.ShowItem()->trigger();
    EXPECT_TRUE(list.DetachItem()->isVisible());

    // The place is part of the appearance.
    IniFile ini;
    // The snapshot records the attached state, so reading it back after a detach attaches the list
    // again.
    f.appearance->WriteAppearance(ini);
    EXPECT_EQ(ini.value("Params_frmMain", "AttachedWndList"), "1");
    list.DetachItem()->trigger();
    EXPECT_FALSE(f.bar("WindowListToolbar")->isHidden());
    EXPECT_FALSE(list.DetachItem()->isVisible());
    f.appearance->ReadAppearance(ini);
    EXPECT_TRUE(list.Attached());
}

}  // namespace
