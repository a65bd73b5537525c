/*
 * Exercises the main browsing window against a real catalogue. The Browse fixture writes a new
 * catalogue holding five records, saves a configuration that points at it, and opens the window
 * before each test. The tests then drive commands, filters, searches, info modes, docks and
 * dialogs, and compare the list's captions, the status text and widget states with the expected
 * values. patch and conn() write to the catalogue outside the window, and a later RefreshList or
 * FollowCatalogue makes the list reread it. Messages the window raises are read back from the
 * prompter's recorded messages.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

#include "app/ui/FittingColumns.h"
#include "browser/BrowserState.h"
#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/FDateUnit.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Each test starts from the same five records, so every expected title list below can be traced to
// the rows inserted in SetUp.
struct Browse : CatalogueFixture {
    // Declared before w, so the window is destroyed before the player it was handed in
    // TMainServices.
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;
    void SetUp() override {
        CatalogueFixture::SetUp();
        const QString path = newCatalogue();
        // The seed rows: 'one' and 'three' have an empty category, 'three' and 'five' are marked
        // last imported, and 'four' is a phantom; the filter tests rely on each of these.
        patch(path, {"INSERT INTO MAIN_TABLE (NAME, CATEGORY, LAST_IMPORTED, PHANTOM) VALUES "
                     "('one', '', 0, 0), ('two', 'Drama', 0, 0), ('three', '', 1, 0), "
                     "('four', '', 0, 1), ('five', 'Comedy', 1, 0)"});
        // The connection string is set and saved before the window is built; NoCatalogue being
        // false then confirms that the window opened a catalogue.
        app->config.ConnStr = BuildJetConnectionString(path);
        ASSERT_TRUE(app->config.Save());
        w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
    }
    // Captions in the model's current row order, so a comparison checks both which rows are
    // filtered in and how they are sorted.
    QStringList titles() {
        QStringList out;
        for (int i = 0; i < w->DataBase().Model()->rowCount(); ++i)
            out << w->DataBase().Model()->Row(i).Caption;
        return out;
    }
    QAction* action(const char* name) { return child<QAction>(name); }
    // A missing child is reported as a failure that names the object and yields null; callers that
    // go on to use the pointer in a loop ASSERT on it first.
    template <class T>
    T* child(const char* name) {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

// Each command is looked up by object name, and its caption, shortcut and enabled state are
// checked against the table.
TEST_F(Browse, CommandMapCaptionsAndShortcuts) {
    const struct {
        const char* name;
        const char* caption;
        const char* keys;
        bool enabled;
    } commands[] = {
        {"SelectDBItem", "Select Database...", "", true},
        {"ImportFileItem", "&Import file...", "Ctrl+I", true},
        {"ImportFolderItem", "Import &folder content...", "Ctrl+F", true},
        {"ImportCDItem", "Import Compact &Disk...", "Ctrl+Shift+I", true},
        {"OpenItem", "Open in default player", "Ctrl+O", true},
        {"ExitItem", "E&xit", "Alt+X", true},
        {"SearchInDBItem", "Search in database", "F3", true},
        {"CheckAliasesItem", "Check &Aliases...", "Ctrl+Shift+A", true},
        {"RefreshItem", "&Refresh", "Ctrl+R", true},
        {"NewPlayListItem", "New &PlayList", "F6", true},
        {"NewBrowserItem", "New &Browser", "F7", true},
        {"NewFtpClientItem", "New &FTP Client", "F8", true},
        {"PreferencesItem", "&Preferences", "Ctrl+P", true},
        {"CycleItem", "Cycle &windows", "Ctrl+End", true},
        {"PopupRenameItem", "Rename", "F2", true},
        {"PopupEditItem", "Edit record(s)...", "F4", true},
        {"PopupRefreshItem", "Refresh", "F5", true},
        {"PopupSelectAllItem", "Select All", "Ctrl+A", true},
    };
    // An empty keys string builds an empty QKeySequence, so those entries expect the command to
    // have no shortcut.
    for (const auto& c : commands) {
        QAction* a = action(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), c.caption) << c.name;
        EXPECT_EQ(a->shortcut(), QKeySequence(c.keys)) << c.name;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.name;
    }
    // The top-level menu captions must appear in exactly this order, mnemonics included.
    QStringList menus;
    for (QAction* a : child<QMenuBar>("MainMenu")->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Data", "&Filter", "&Tools", "&Config",
                                  "&Window", "?"}));
    // The first row is selected: the record commands are on.
    EXPECT_TRUE(child<QMenu>("OperationsMenu")->menuAction()->isEnabled());
    // The preview dock starts hidden, while all four docks and all ten toolbars exist as children.
    EXPECT_TRUE(child<QDockWidget>("DockableViewPanel")->isHidden());
    EXPECT_FALSE(action("CustomizeItem")->isVisible());
    for (const char* dock :
         {"DockableDataPanel", "DockableDiscPanel", "DockableActionPanel", "DockableViewPanel"})
        EXPECT_NE(w->findChild<QDockWidget*>(dock), nullptr) << dock;
    for (const char* bar :
         {"StdToolbar", "MenuBar", "ToolsToolbar", "WorkSpaceToolbar", "TinyMenuToolbar",
          "StyleToolbar", "WindowListToolbar", "DataBaseToolbar", "NavToolbar", "FilterToolbar"})
        EXPECT_NE(w->findChild<QToolBar*>(bar), nullptr) << bar;

    // Unfinished commands answer through the prompter, so the last recorded message identifies
    // which text was shown.
    action("ImportCDItem")->trigger();
    EXPECT_EQ(prompter.messages.last().text, "not implemented yet, see future versions");
    // The hidden CustomizeItem can still be triggered; it only produces a message.
    action("CustomizeItem")->trigger();
    EXPECT_EQ(prompter.messages.last().text, "See future versions.");
    action("SearchInDBItem")->trigger();
    // The search command switches the action panel's page stack to index 4.
    EXPECT_EQ(child<QStackedWidget>("ActionPages")->currentIndex(), 4);
}

// Each action panel link must be enabled exactly when the command it stands for is enabled.
TEST_F(Browse, ActionPanelLinksFollowTheirCommandsEnabledState) {
    const struct {
        const char* link;
        const char* command;
    } links[] = {{"GSpot Codec Information", "GSpotItem"},
                 {"Open in associated player", "OpenItem"},
                 {"Add file to database", "ImportFileItem"},
                 {"Import folder content", "ImportFolderItem"},
                 {"Import Compact Disk", "ImportCDItem"},
                 {"Check aliases", "CheckAliasesItem"},
                 {"Export list to HTML", "ExportHtmlItem"},
                 {"Export filtered list to HTML", "ExportFilteredItem"},
                 {"Show Info Sheet", "InfoSheetItem"}};
    for (const auto& l : links) {
        auto* label = child<QLabel>(l.link);
        ASSERT_NE(label, nullptr) << l.link;
        EXPECT_EQ(label->isEnabled(), action(l.command)->isEnabled()) << l.link;
    }
    // Emitting linkActivated runs the same handler as a click on the link.
    Q_EMIT child<QLabel>("Import Compact Disk")->linkActivated("#");
    EXPECT_EQ(prompter.messages.last().text, "not implemented yet, see future versions");
}

TEST_F(Browse, RefreshKeepsSelectionAndFocusAndCountsThem) {
    // First start: no categories chosen, so records without a category are listed.
    EXPECT_EQ(titles(), QStringList({"one", "three"}));
    EXPECT_EQ(child<QToolButton>("NavItem")->text(), "<uncategorised>");
    // Show all lists every non-phantom record, so 'four' stays out and the four captions come
    // sorted by name.
    w->DataBase().ShowAllClick();
    EXPECT_EQ(titles(), QStringList({"five", "one", "three", "two"}));
    EXPECT_EQ(child<QToolButton>("NavItem")->text(), "All categories");
    EXPECT_EQ(child<QLabel>("StatusLabel")->text(), "4 item(s)");
    // Rows 1 and 3 ('one' and 'two') are selected across both columns; the current index then
    // moves to row 3 with NoUpdate, so the selection is left unchanged.
    QItemSelection sel;
    sel.select(w->DataBase().Model()->index(1, 0), w->DataBase().Model()->index(1, 1));
    sel.select(w->DataBase().Model()->index(3, 0), w->DataBase().Model()->index(3, 1));
    child<QTreeView>("MainListView")
        ->selectionModel()
        ->select(sel, QItemSelectionModel::ClearAndSelect);
    child<QTreeView>("MainListView")
        ->selectionModel()
        ->setCurrentIndex(w->DataBase().Model()->index(3, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(child<QLabel>("StatusLabel")->text(), "2 of 4 item(s) selected");
    // Another process adds a record; the refresh shows it and keeps the selection.
    patch(GetDataSource(app->config.ConnStr),
          {"INSERT INTO MAIN_TABLE (NAME, CATEGORY) VALUES ('a new one', '')"});
    // 'a new one' sorts first, which shifts the selected records to rows 2 and 4; the status still
    // counts two, so the selection follows the records and not the row positions.
    w->DataBase().RefreshList();
    EXPECT_EQ(titles(), QStringList({"a new one", "five", "one", "three", "two"}));
    EXPECT_EQ(child<QLabel>("StatusLabel")->text(), "2 of 5 item(s) selected");
    EXPECT_EQ(w->DataBase().SelectedRecordNumber(), "2");  // "two", the focused row
    // A record deleted meanwhile drops out; the other selected row stays selected.
    patch(GetDataSource(app->config.ConnStr), {"DELETE FROM MAIN_TABLE WHERE NAME = 'two'"});
    w->DataBase().RefreshList();
    // With one selected row left, the status is expected to show only the total, not the 'of'
    // form.
    EXPECT_EQ(child<QLabel>("StatusLabel")->text(), "4 item(s)");
    EXPECT_EQ(w->DataBase().SelectedRecordNumber(), "1");
}

TEST_F(Browse, FilterCommandsAndHistory) {
    w->DataBase().ShowAllClick();
    // Only last imported keeps 'three' and 'five', and the filter toolbar appears with Match
    // checked.
    w->OnlyLastImportedClick();
    EXPECT_EQ(titles(), QStringList({"five", "three"}));
    EXPECT_FALSE(child<QToolBar>("FilterToolbar")->isHidden());
    EXPECT_TRUE(child<QCheckBox>("MatchCheck")->isChecked());
    // The toolbar's last action inverts the filter: the non-last-imported, non-phantom rows 'one'
    // and 'two' remain.
    w->findChild<QToolBar*>("FilterToolbar")->actions().last()->trigger();  // swap
    EXPECT_EQ(titles(), QStringList({"one", "two"}));
    EXPECT_FALSE(w->Browser().Filter.ShowMatch);
    // With Match unticked and Not on, both halves are listed: the four non-phantom rows.
    child<QCheckBox>("MatchCheck")->click();  // Match and Not: every row of the category set
    EXPECT_EQ(titles().size(), 4);
    // Phantom-also adds 'four' for five rows; phantom-only leaves just 'four'; DontShow restores
    // the default for the rest of the test.
    action("PhantomAlsoItem")->trigger();
    EXPECT_EQ(titles(), QStringList({"five", "four", "one", "three", "two"}));
    action("PhantomOnlyItem")->trigger();
    EXPECT_EQ(titles(), QStringList({"four"}));
    action("PhantomDontShowItem")->trigger();

    // Back returns to the history entry before the filter was applied, which clears
    // OnlyLastImported and hides the toolbar; Forward reapplies the filter.
    w->DataBase().BackClick();  // to "Show all"
    EXPECT_FALSE(w->Browser().Filter.OnlyLastImported);
    EXPECT_EQ(titles().size(), 4);
    EXPECT_TRUE(child<QToolBar>("FilterToolbar")->isHidden());
    w->DataBase().ForwardClick();
    EXPECT_TRUE(w->Browser().Filter.OnlyLastImported);

    child<QLineEdit>("SearchEdit")->setText("T");
    w->SearchBtnClick();
    w->DataBase().ShowAllClick();
    child<QLineEdit>("SearchEdit")->setText("t");
    // After Show all, the search for 't' starts from the full list; only 'three' and 'two' contain
    // it.
    w->SearchBtnClick();
    EXPECT_EQ(titles(), QStringList({"three", "two"}));
    // With the titles field unticked, no search field is selected, so the run adds no history
    // entry; comparing History.Count() shows this.
    action("SearchTitlesItem")->setChecked(false);
    child<QLineEdit>("SearchEdit")->setText("o");
    const int before = w->Browser().History.Count();
    w->SearchBtnClick();  // no field ticked: nothing happens
    EXPECT_EQ(w->Browser().History.Count(), before);

    // "Show all" in the current category keeps the category set.
    w->Browser().SelectCategory("Drama");
    w->DataBase().RefreshList();
    action("ShowAllCurrentItem")->trigger();
    // Show all within the current category keeps 'Drama', so only 'two' remains and the navigation
    // button still names the category.
    EXPECT_EQ(titles(), QStringList({"two"}));
    EXPECT_EQ(child<QToolButton>("NavItem")->text(), "Drama");
    EXPECT_EQ(w->findChild<QToolButton*>("ShowAllButton")->defaultAction()->toolTip(),
              "Show all items in current category");
}

TEST_F(Browse, TheListNarrowsAsTheSearchIsTyped) {
    w->DataBase().ShowAllClick();
    w->ShowSearchPage();
    auto* edit = child<QLineEdit>("SearchEdit");
    const int history = w->Browser().History.Count();
    // Keys go through the event loop; the list follows once they are handled.
    const auto typed = [&](const QString& keys, const QStringList& expected) {
        QTest::keyClicks(edit, keys);
        for (int i = 0; i < 1000 && titles() != expected; ++i) QTest::qWait(10);
        EXPECT_EQ(titles().join(",").toStdString(), expected.join(",").toStdString())
            << "after " << edit->text().toStdString();
    };
    typed("t", {"three", "two"});
    typed("h", {"three"});
    // A backspace turns 'th' back into 't', widening the list again.
    typed("\b", {"three", "two"});
    // 't' is erased and 'o' typed: 'one' and 'two' contain 'o', 'five' and 'three' do not.
    typed("\bo", {"one", "two"});
    typed("n", {"one"});
    EXPECT_EQ(w->Browser().History.Count(), history);  // typing writes no history

    // A record stored meanwhile is found by the next key.
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY) VALUES ('onion', '')");
    w->DataBase().FollowCatalogue();
    typed("i", {"onion"});
    // Run, the search gives what typing gave, and goes into the history.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(titles(), QStringList({"onion"}));
    EXPECT_EQ(w->Browser().History.Count(), history + 1);
    edit->selectAll();
    // Clearing the text leaves an empty search, so the full non-phantom list plus 'onion' comes
    // back.
    typed("\b", {"five", "one", "onion", "three", "two"});  // nothing typed: no search
}

TEST_F(Browse, InfoModesAndSorting) {
    w->DataBase().ShowAllClick();
    // Width 80 is set in the starting mode; switching back to imLocation below restores 80, so
    // that width belongs to the imLocation mode.
    child<QTreeView>("MainListView")->setColumnWidth(1, 80);
    w->DataBase().SetInfoMode(imCategory);
    EXPECT_EQ(w->DataBase().Model()->headerData(1, Qt::Horizontal).toString(), "Category");
    // A mode without a stored width: 50 pixels, or what its header and values need.
    EXPECT_EQ(child<QTreeView>("MainListView")->columnWidth(1),
              qMax(50, WholeWidth(child<QTreeView>("MainListView"), 1)));
    w->DataBase().SetInfoMode(imLocation);
    EXPECT_EQ(child<QTreeView>("MainListView")->columnWidth(1), 80);  // remembered per mode
    w->DataBase().SetInfoMode(imCategory);
    // Sorting by category puts the empty categories first ('one', 'three', in name order), then
    // 'Comedy' ('five'), then 'Drama' ('two').
    w->DataBase().HeaderClick(1);
    EXPECT_EQ(titles(), QStringList({"one", "three", "five", "two"}));
}

// Each listed command must carry a non-null icon.
TEST_F(Browse, MainCommandsHaveThemeIcons) {
    for (const char* name : {"SelectDBItem", "ImportFolderItem", "OpenItem", "ExitItem",
                             "SearchInDBItem", "CheckAliasesItem", "ImportDBItem", "RefreshItem",
                             "PreferencesItem", "AboutItem", "BackupDBItem", "RestoreDBItem"})
        EXPECT_FALSE(action(name)->icon().isNull()) << name;
    // The toolbar keeps its captions beside the icons.
    EXPECT_EQ(child<QToolBar>("StdToolbar")->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

// At the first start (nothing stored) the window takes four fifths of the work area,
// centred, and the list the larger part of it. Every control of both panels shows
// without an overflow, the list toolbar's also in a narrow panel (its buttons wrap).
TEST_F(Browse, FirstWindowIsLargeAndItsPanelControlsAreReachable) {
    // The expected size is four fifths of the work area, or the window minimum if that is larger;
    // for example, a 1920×1040 area gives 1536×832. The tolerance of 1 allows for rounding.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(w->width(), std::max(area.width() * 4 / 5, w->minimumWidth()), 1);
    EXPECT_NEAR(w->height(), std::max(area.height() * 4 / 5, w->minimumHeight()), 1);
    // The window centre may sit at most 2 pixels, counted as a Manhattan distance, from the work
    // area's centre.
    EXPECT_LE((w->geometry().center() - area.center()).manhattanLength(), 2);
    // The wait lets the dock layout settle before the panel sizes are compared.
    QTest::qWait(50);
    auto* data = child<QDockWidget>("DockableDataPanel");
    EXPECT_GT(data->width(), child<QDockWidget>("DockableActionPanel")->width());
    EXPECT_GT(data->height(), child<QDockWidget>("DockableDiscPanel")->height());

    auto* bar = child<QToolBar>("DataBaseToolbar");
    // For each visible, non-separator action, the widget showing it is either a widget action's
    // default widget or the tool button whose defaultAction it is. That widget must be visible and
    // lie wholly inside the toolbar.
    const auto allShown = [&] {
        for (QAction* a : bar->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            QWidget* shown = nullptr;
            if (auto* wa = qobject_cast<QWidgetAction*>(a)) shown = wa->defaultWidget();
            for (auto* b : bar->findChildren<QToolButton*>())
                if (b->defaultAction() == a) shown = b;
            if (!shown || !shown->isVisible() || !bar->rect().contains(shown->geometry()))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(allShown());
    const int oneRow = bar->height();
    // The data dock is shrunk to its minimum width, narrower than the toolbar's one-row size hint.
    // The buttons must then wrap onto more rows, so the bar grows taller while every action stays
    // shown.
    w->resizeDocks({data}, {data->minimumSizeHint().width()}, Qt::Horizontal);
    QTest::qWait(50);
    EXPECT_LT(data->width(), bar->sizeHint().width());
    EXPECT_TRUE(allShown());
    EXPECT_GT(bar->height(), oneRow);

    // The page switcher has five buttons; each must be visible, fully inside its container and no
    // narrower than its size hint.
    auto* pages = child<QWidget>("ActionsToolbar");
    const auto buttons = pages->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 5);
    for (QToolButton* b : buttons) {
        EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
        EXPECT_TRUE(pages->rect().contains(b->geometry())) << b->text().toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
}

TEST_F(Browse, ThePageShownHasItsButtonChecked) {
    const auto buttons = child<QWidget>("ActionsToolbar")->findChildren<QToolButton*>();
    auto* stack = child<QStackedWidget>("ActionPages");
    // Returns the caption of the first checked page button, or an empty string if none is checked.
    const auto checked = [&] {
        for (QToolButton* b : buttons)
            if (b->isChecked()) return b->text();
        return QString();
    };
    EXPECT_EQ(checked(), "Actions");
    action("SearchInDBItem")->trigger();
    EXPECT_EQ(stack->currentWidget()->objectName(), "SearchPage");
    EXPECT_EQ(checked(), "Search");
    // The third button found switches the stack to the export page and becomes the only one
    // checked.
    buttons.at(2)->click();
    EXPECT_EQ(stack->currentWidget()->objectName(), "ExportPage");
    EXPECT_EQ(checked(), "Export");
}

TEST_F(Browse, SortedColumnShowsTheIndicator) {
    QHeaderView* header = child<QTreeView>("MainListView")->header();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    // The first click on a column sorts it ascending, and a second click on the same column
    // reverses the order.
    w->DataBase().HeaderClick(1);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    w->DataBase().HeaderClick(1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(Browse, InfoColumnWidensByDraggingItsEdge) {
    auto* view = child<QTreeView>("MainListView");
    QHeaderView* header = view->header();
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive);
    QCoreApplication::processEvents();
    const int before = header->sectionSize(1);
    // The press lands one pixel inside section 1's left edge, and the move goes to 40 pixels left
    // of that edge, so the expected width grows by 40.
    const int edge = header->sectionViewportPosition(1);
    const int y = header->height() / 2;
    QWidget* port = header->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(edge + 1, y));
    // The move event is built by hand so that its buttons state holds the pressed left button
    // during the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge - 39, y),
                     port->mapToGlobal(QPointF(edge - 39, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(edge - 39, y));
    EXPECT_EQ(header->sectionSize(1), before + 40);
}

TEST_F(Browse, DateDialogKeepsItsSizeWhenItsMessageShows) {
    TfrmDateFilter dlg;
    dlg.show();
    QCoreApplication::processEvents();
    const QSize calm = dlg.size();
    dlg.Start.Enable->setChecked(true);
    dlg.End.Enable->setChecked(true);
    // The end year 1980 falls before the start year 2000, which fills the error label; the dialog
    // must keep its size and still fit the message's full width.
    dlg.End.Year->setValue(1980);
    dlg.Start.Year->setValue(2000);
    ASSERT_FALSE(dlg.ErrorLabel->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.size(), calm);
    EXPECT_LE(dlg.ErrorLabel->sizeHint().width(), dlg.ErrorLabel->width());
}

TEST_F(Browse, SingleAndNewWindowRules) {
    const auto make = [] { return new QLabel("child"); };
    QMdiSubWindow* first = w->ShowSingleWindow("FileOperations", make);
    EXPECT_EQ(w->ShowSingleWindow("FileOperations", make), first);
    w->ShowNewWindow("Browser", make());
    QMdiSubWindow* last = w->ShowNewWindow("Browser", make());
    EXPECT_EQ(child<QMdiArea>("MDIClient")->subWindowList().size(), 3);
    EXPECT_TRUE(last->isMaximized());  // NewWndMaximize is on by default
    Q_EMIT child<QMenu>("WindowMenu")->aboutToShow();
    int listed = 0;
    for (QAction* a : child<QMenu>("WindowMenu")->actions())
        listed += a->property("windowItem").toBool();
    EXPECT_EQ(listed, 3);
}

TEST(DateFilterDialog, DaysLeapYearsAndValidation) {
    // Leap rules: 2000 is divisible by 400 and has 29 days in February, 1900 is divisible by 100
    // but not 400 and has 28, and 2024 is divisible by 4 and has 29.
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    TfrmDateFilter dlg;
    EXPECT_EQ(dlg.windowTitle(), "Set Date range...");
    EXPECT_EQ(dlg.Start.Year->value(), 1980);
    EXPECT_EQ(dlg.End.Year->value(), 2050);
    EXPECT_EQ(dlg.Start.Year->minimum(), 1980);
    EXPECT_EQ(dlg.End.Year->maximum(), 2050);
    // The year box stays disabled until its Enable box is ticked.
    EXPECT_FALSE(dlg.Start.Year->isEnabled());
    dlg.Start.Enable->setChecked(true);
    dlg.End.Enable->setChecked(true);
    dlg.Start.Month->setCurrentIndex(0);
    dlg.Start.Day->setCurrentIndex(30);   // Jan 31
    // February 1980 is a leap month with 29 days; the selected 31st no longer exists, so the day
    // falls back to index 0, the 1st.
    dlg.Start.Month->setCurrentIndex(1);  // Feb 1980: 29 days, the 31st is gone
    EXPECT_EQ(dlg.Start.Day->count(), 29);
    EXPECT_EQ(dlg.Start.Day->currentIndex(), 0);
    // The start becomes 1 February 2050 against an end year of 2049, so the range is invalid and
    // OK is disabled.
    dlg.Start.Year->setValue(2051 - 1);
    dlg.End.Year->setValue(2049);
    EXPECT_EQ(dlg.ErrorLabel->text(), "The start date cannot be greater than end date");
    EXPECT_FALSE(dlg.OkBtn->isEnabled());
    // An end of December 2050 lies after the start, which clears the error and re-enables OK.
    dlg.End.Year->setValue(2050);
    dlg.End.Month->setCurrentIndex(11);
    EXPECT_TRUE(dlg.OkBtn->isEnabled());
    EXPECT_EQ(dlg.ErrorLabel->text(), "");
    EXPECT_EQ(dlg.StartDate(), QDate(2050, 2, 1));
}

}  // namespace

namespace {

// Each entry as "text|keys", "-" for a separator, "[objectName]" for a widget; hidden
// entries are left out.
QStringList Entries(const QList<QAction*>& actions, QWidget* owner) {
    QStringList out;
    for (QAction* a : actions) {
        if (!a->isVisible()) continue;
        if (a->isSeparator()) {
            out << "-";
        } else if (auto* wa = qobject_cast<QWidgetAction*>(a); qobject_cast<QToolBar*>(owner) &&
                                                               wa && wa->defaultWidget() &&
                                                               a->text().isEmpty()) {
            out << "[" + wa->defaultWidget()->objectName() + "]";
        } else {
            // PortableText keeps the shortcut strings independent of the platform's native key
            // names, so the expected lists are fixed.
            out << a->text() + "|" + a->shortcut().toString(QKeySequence::PortableText);
        }
    }
    return out;
}

// Checks the View menu, the Toolbars submenu and the list toolbar entry by entry, with hidden
// entries skipped.
TEST_F(Browse, ViewMenuAndListToolbarShowTheirEntriesInOrder) {
    auto* view = child<QMenu>("ViewMenu");
    EXPECT_EQ(Entries(view->actions(), view),
              QStringList({"&Database|", "&Actions|Shift+A", "Description|", "Preview|Shift+W",
                           "Toogle all|Shift+`", "Toolbars|"}));
    auto* toolbars = child<QMenu>("ToolbarsMenu");
    EXPECT_EQ(Entries(toolbars->actions(), toolbars),
              QStringList({"&Menu bar|Ctrl+M", "TinyMenu|", "Standart|", "Tools|", "Style|",
                           "WorkSpace|", "Window list|"}));
    // The panels' items show and hide their docks.
    auto* preview = child<QDockWidget>("DockableViewPanel");
    ASSERT_TRUE(preview->isHidden());
    // The fourth View entry is 'Preview'; triggering it shows the preview dock.
    view->actions().at(3)->trigger();
    EXPECT_FALSE(preview->isHidden());
    // The menu bar's item works while the menu bar is hidden.
    QAction* menuBar = toolbars->actions().at(0);
    // The menu bar's toggle is also in the window's own action list.
    EXPECT_TRUE(w->actions().contains(menuBar));

    auto* list = child<QToolBar>("DataBaseToolbar");
    EXPECT_EQ(Entries(list->actions(), list),
              QStringList({"Back|", "Forward|", "[ShowAllButton]", "[InfoButton]", "Add...|",
                           "Edit...|", "Delete|", "Refresh|"}));
    QStringList modes;
    for (QAction* a : child<QToolButton>("InfoButton")->menu()->actions()) modes << a->text();
    // The Info button's menu lists eight modes, the first captioned by InfoModeCaption(0).
    EXPECT_EQ(modes.size(), 8);
    EXPECT_EQ(modes.first(), InfoModeCaption(0));
    // The Info modes are one exclusive choice that follows the list.
    child<QToolButton>("InfoButton")->menu()->actions().at(imCategory)->trigger();
    EXPECT_EQ(w->DataBase().Model()->headerData(1, Qt::Horizontal).toString(), "Category");
    EXPECT_FALSE(child<QToolButton>("InfoButton")->menu()->actions().at(0)->isChecked());
}

}  // namespace
