/*
 * Checks that TWindowLayout writes toolbars, dock panels and the window placement into an IniFile
 * and brings them back. Frame builds a main window like the first-start layout, with named
 * toolbars and panels. seen() snapshots each item's hidden and floating state and its geometry
 * where visible. Most tests arrange one Frame, save it, load the result into a fresh Frame and
 * compare the snapshots. Other tests check chosen INI keys, and that sections with another
 * revision are ignored. They also check that off-screen or integer-limit coordinates end up inside
 * the primary screen's work area. settle() is called after every change, because Qt lays out docks
 * and toolbars only as queued events are processed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <climits>
#include <memory>

#include "app/IniFile.h"
#include "browser/ui/WindowLayout.h"

using namespace pellmora;

namespace {

// The first six are made as window toolbars in Frame; DataBaseToolbar is placed inside the data
// panel, so the layout meets a toolbar that is not in a toolbar area.
const QStringList kToolbars = {"MenuBar",          "StdToolbar",   "ToolsToolbar",
                               "WorkSpaceToolbar", "StyleToolbar", "WindowListToolbar",
                               "DataBaseToolbar"};
// These must equal the dock widgets' object names, since every lookup here goes through findChild
// by name.
const QStringList kPanels = {"DockableDataPanel", "DockableDiscPanel", "DockableActionPanel",
                             "DockableViewPanel"};

// A frame laid out as the main window is at first start.
struct Frame {
    // Declared before layout, so the layout is destroyed before the window it was built for.
    QMainWindow window;
    std::unique_ptr<TWindowLayout> layout;

    Frame() {
        // The minimum size is what WindowPlacement checks against (width at least 620) after
        // clamping.
        window.setMinimumSize(620, 460);
        window.setCentralWidget(new QLabel("client"));
        // Nesting lets panels on one side split into rows and columns, as the first test's
        // vertical split needs.
        window.setDockNestingEnabled(true);
        // Each panel holds a tree with a 60x60 minimum, so no panel can be squeezed to zero size
        // and every saved position stays measurable.
        const auto dock = [this](const char* name, Qt::DockWidgetArea area) {
            auto* d = new QDockWidget(name, &window);
            d->setObjectName(name);
            auto* tree = new QTreeWidget;
            tree->setMinimumSize(60, 60);
            d->setWidget(tree);
            window.addDockWidget(area, d);
            return d;
        };
        QDockWidget* data = dock("DockableDataPanel", Qt::LeftDockWidgetArea);
        dock("DockableDiscPanel", Qt::LeftDockWidgetArea);
        dock("DockableActionPanel", Qt::RightDockWidgetArea);
        // The preview panel starts hidden, as at first start.
        dock("DockableViewPanel", Qt::RightDockWidgetArea)->hide();
        // A toolbar inside a panel is written but stays where it is.
        auto* inner = new QToolBar("DataBase");
        inner->setObjectName("DataBaseToolbar");
        inner->addAction("Back");
        data->setTitleBarWidget(nullptr);
        static_cast<QTreeWidget*>(data->widget())->setHeaderLabel("list");
        // The toolbar goes into the panel's tree widget rather than a toolbar area; saving then
        // records the panel as where it is docked.
        inner->setParent(data->widget());
        // The first six names only; WindowListToolbar starts in the bottom area, the rest at the
        // top.
        for (const QString& name : kToolbars.mid(0, 6)) {
            auto* t = new QToolBar(name, &window);
            t->setObjectName(name);
            t->addAction(name);
            window.addToolBar(
                name == "WindowListToolbar" ? Qt::BottomToolBarArea : Qt::TopToolBarArea, t);
        }
        window.findChild<QToolBar*>("StyleToolbar")->hide();
        window.resize(1000, 700);
        // Built last, once every named toolbar and panel exists.
        layout = std::make_unique<TWindowLayout>(window, kToolbars, kPanels);
    }
    template <class T>
    T* get(const char* name) {
        // findChild searches all descendants, so it also finds the toolbar inside the data panel.
        return window.findChild<T*>(name);
    }
};

void settle() {
    // Five rounds, because showing, docking and resizing each post further layout events.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

struct Seen {
    bool hidden;
    bool floating;
    QRect rect;
};

QHash<QString, Seen> seen(Frame& f) {
    QHash<QString, Seen> out;
    for (const QString& n : kToolbars) {
        auto* t = f.window.findChild<QToolBar*>(n);
        // Hidden toolbars get an empty rect, so only their hidden flag is compared.
        out[n] = {t->isHidden(), t->isFloating(), t->isHidden() ? QRect() : t->geometry()};
    }
    for (const QString& n : kPanels) {
        auto* d = f.window.findChild<QDockWidget*>(n);
        // A tab that is not the current one lies outside the window.
        const bool shown =
            !d->isHidden() && (d->isFloating() || f.window.rect().contains(d->geometry().center()));
        // A hidden panel, or a tab that is not current, gets an empty rect, so which tab is on top
        // does not decide the comparison.
        out[n] = {d->isHidden(), d->isFloating(), shown ? d->geometry() : QRect()};
    }
    return out;
}

TEST(WindowLayout, AnArrangedLayoutSurvivesARestart) {
    IniFile ini;
    QHash<QString, Seen> before;
    {
        Frame f;
        f.window.show();
        settle();
        // Description moves under Actions on the right, the data panel narrows, the
        // preview shows, the tools go to a second toolbar row, the window list to the top.
        auto* disc = f.get<QDockWidget>("DockableDiscPanel");
        auto* actions = f.get<QDockWidget>("DockableActionPanel");
        // removeDockWidget hides the panel, so it must be shown again after the split.
        f.window.removeDockWidget(disc);
        f.window.splitDockWidget(actions, disc, Qt::Vertical);
        disc->show();
        f.get<QDockWidget>("DockableViewPanel")->show();
        f.window.tabifyDockWidget(actions, f.get<QDockWidget>("DockableViewPanel"));
        // The break starts a second top row; the two toolbars added next move onto it.
        f.window.addToolBarBreak(Qt::TopToolBarArea);
        f.window.addToolBar(Qt::TopToolBarArea, f.get<QToolBar>("ToolsToolbar"));
        f.window.addToolBar(Qt::TopToolBarArea, f.get<QToolBar>("WindowListToolbar"));
        f.get<QToolBar>("MenuBar")->hide();
        settle();
        // Widths and heights are set only after settle, once the new arrangement exists for
        // resizeDocks to act on.
        f.window.resizeDocks({f.get<QDockWidget>("DockableDataPanel"), actions}, {220, 300},
                             Qt::Horizontal);
        f.window.resizeDocks({actions, disc}, {180, 300}, Qt::Vertical);
        settle();
        // Saved and snapshotted inside the block, so this window is gone before the second one is
        // built.
        f.layout->Save(ini, kDefLayoutPrefix);
        before = seen(f);
    }
    EXPECT_EQ(ini.value("DefWorkSpace_DockableDiscPanel", "DockedTo"), "MultiDockRight");
    EXPECT_EQ(ini.value("DefWorkSpace_ToolsToolbar", "DockRow"), "1");
    EXPECT_EQ(ini.value("DefWorkSpace_MenuBar", "Visible"), "0");
    // Tabbed panels share one dock position.
    EXPECT_EQ(ini.value("DefWorkSpace_DockableActionPanel", "DockPos"),
              ini.value("DefWorkSpace_DockableViewPanel", "DockPos"));
    EXPECT_EQ(ini.value("DefWorkSpace_DataBaseToolbar", "DockedTo"), "DockableDataPanel");

    IniFile reread;
    // Reparsed from text, so the load sees only what survives writing to the file.
    reread.parse(ini.toText());
    Frame g;
    // Loaded before the window is shown, as at start-up.
    g.layout->Load(reread, kDefLayoutPrefix);
    g.window.show();
    settle();
    const auto after = seen(g);
    for (const QString& n : before.keys()) {
        EXPECT_EQ(before[n].hidden, after[n].hidden) << n.toStdString();
        EXPECT_EQ(before[n].rect, after[n].rect) << n.toStdString();
    }
    EXPECT_TRUE(g.window.tabifiedDockWidgets(g.get<QDockWidget>("DockableActionPanel"))
                    .contains(g.get<QDockWidget>("DockableViewPanel")));

    // Saving the restored window writes the same sections again.
    IniFile again;
    g.layout->Save(again, kDefLayoutPrefix);
    // Identical text shows that loading and saving again loses and adds nothing.
    EXPECT_EQ(again.toText().toStdString(), ini.toText().toStdString());
}

TEST(WindowLayout, FloatingPanelComesBackFloatingOnScreen) {
    IniFile ini;
    {
        Frame f;
        f.window.show();
        settle();
        auto* actions = f.get<QDockWidget>("DockableActionPanel");
        // The panel is floated and given an exact geometry, which must come back unchanged.
        actions->setFloating(true);
        actions->setGeometry(120, 90, 260, 310);
        settle();
        f.layout->Save(ini, kWorkSpaceLayoutPrefix);
    }
    // "+" marks a floating panel; LastDock keeps the side it left, and the floating width is
    // stored separately.
    EXPECT_EQ(ini.value("WorkSpace_DockableActionPanel", "DockedTo"), "+");
    EXPECT_EQ(ini.value("WorkSpace_DockableActionPanel", "LastDock"), "MultiDockRight");
    EXPECT_EQ(ini.value("WorkSpace_DockableActionPanel", "DPFloatingWidth"), "260");

    Frame g;
    g.window.show();
    settle();
    // This time the layout is loaded into a window that is already shown.
    g.layout->Load(ini, kWorkSpaceLayoutPrefix);
    settle();
    auto* actions = g.get<QDockWidget>("DockableActionPanel");
    EXPECT_TRUE(actions->isFloating());
    EXPECT_EQ(actions->geometry(), QRect(120, 90, 260, 310));

    // A hand-edited place far off screen comes back inside the work area.
    ini.setValue("WorkSpace_DockableActionPanel", "FloatLeft", "-5000");
    ini.setValue("WorkSpace_DockableActionPanel", "FloatTop", "9000");
    g.layout->Load(ini, kWorkSpaceLayoutPrefix);
    settle();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The whole panel rectangle, not just a corner, has to lie in the work area.
    EXPECT_TRUE(screen.contains(actions->geometry())) << actions->geometry().x();

    // So does one at the integer limits.
    const char* limits[][2] = {
        {"2147483647", "2147483647"}, {"-2147483648", "2147483600"}, {"2147483000", "-2147483648"}};
    // Each pair has a coordinate at INT_MAX or INT_MIN, so adding the panel's size to it would
    // overflow an int; the result must still land on screen.
    for (const auto& [left, top] : limits) {
        ini.setValue("WorkSpace_DockableActionPanel", "FloatLeft", left);
        ini.setValue("WorkSpace_DockableActionPanel", "FloatTop", top);
        g.layout->Load(ini, kWorkSpaceLayoutPrefix);
        settle();
        EXPECT_TRUE(screen.contains(actions->geometry()))
            << left << "," << top << " -> " << actions->geometry().x() << ","
            << actions->geometry().y();
    }
}

TEST(WindowLayout, SectionsOfAnotherRevisionOrMissingLeaveItemsAlone) {
    Frame f;
    f.window.show();
    settle();
    IniFile ini;
    f.layout->Save(ini, kDefLayoutPrefix);
    const auto before = seen(f);
    // A different Rev on the data panel's section makes the load skip it, so Visible=0 must not
    // hide the panel.
    ini.setValue("DefWorkSpace_DockableDataPanel", "Rev", "1999");
    ini.setValue("DefWorkSpace_DockableDataPanel", "Visible", "0");
    // With StdToolbar's section gone, that toolbar keeps its place.
    ini.eraseSection("DefWorkSpace_StdToolbar");
    f.layout->Load(ini, kDefLayoutPrefix);
    settle();
    EXPECT_FALSE(f.get<QDockWidget>("DockableDataPanel")->isHidden());
    const auto after = seen(f);
    for (const QString& n : before.keys())
        EXPECT_EQ(before[n].rect, after[n].rect) << n.toStdString();
}

TEST(WindowPlacement, MaximisedWindowComesBackMaximisedWithItsNormalSize) {
    IniFile ini;
    {
        Frame f;
        // The normal geometry is set before showing and maximising, so the stored ClientWidth 700
        // is the normal width and not the maximised one.
        f.window.setGeometry(40, 50, 700, 500);
        f.window.show();
        settle();
        f.window.showMaximized();
        settle();
        WriteWindowPlacement(ini, "frmMain", f.layout->CapturePlacement());
    }
    // State and normal size are stored apart, in Shell_Appearance keys prefixed with the form
    // name.
    EXPECT_EQ(ini.value("Shell_Appearance", "frmMain_WindowState"), "max");
    EXPECT_EQ(ini.value("Shell_Appearance", "frmMain_ClientWidth"), "700");

    Frame g;
    // The current placement is passed in as the fallback for anything missing; applying before
    // show is the start-up order.
    g.layout->ApplyPlacement(ReadWindowPlacement(ini, "frmMain", g.layout->CapturePlacement()));
    g.window.show();
    settle();
    EXPECT_TRUE(g.window.isMaximized());
    g.window.showNormal();
    settle();
    // Restoring from maximised gives back exactly the stored normal rectangle.
    EXPECT_EQ(g.window.geometry(), QRect(40, 50, 700, 500));
}

TEST(WindowPlacement, StoredPlacesOffScreenAreBroughtBack) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Far off to the left and top, past the right edge, a negative width, a huge size, a position
    // near INT_MAX, and INT_MIN with an INT_MAX size.
    const TWindowPlacement cases[] = {
        {-4000, -4000, 700, 500, TWindowPlacement::Normal},
        {screen.right() + 3000, 10, 700, 500, TWindowPlacement::Normal},
        {10, 10, -300, 0, TWindowPlacement::Normal},
        {0, 0, 90000, 90000, TWindowPlacement::Normal},
        {INT_MAX - 1, INT_MAX - 1, 700, 500, TWindowPlacement::Normal},
        {INT_MIN, 10, INT_MAX, INT_MAX, TWindowPlacement::Normal},
        {10, INT_MAX - 100, 700, 500, TWindowPlacement::Normal},
    };
    for (const TWindowPlacement& p : cases) {
        Frame f;
        f.layout->ApplyPlacement(p);
        f.window.show();
        settle();
        // After clamping, the centre lies on screen and at most 10 pixels of the width stick out.
        EXPECT_TRUE(screen.contains(f.window.geometry().center()));
        EXPECT_TRUE(screen.intersected(f.window.geometry()).width() >= f.window.width() - 10)
            << p.Left << "," << p.ClientWidth << " " << f.window.geometry().x() << ","
            << f.window.geometry().y() << " " << f.window.width() << "x" << f.window.height()
            << " screen " << screen.width() << "x" << screen.height();
        // A stored width of -300 must still give at least the window's minimum width of 620.
        EXPECT_GE(f.window.width(), 620);
    }
}

}  // namespace
