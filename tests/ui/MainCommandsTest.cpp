/*
 * Checks how the main window's commands are built from tables of rows. Every row of
 * MainCommandTable and of the database panel's table must name menus, toolbars, docks, widgets,
 * link labels and commands that the opened window has. Toolbars and the action panel's links must
 * show in a fixed order. TMainCommands::Build must log one critical message for a row naming
 * something missing, leave that row out and still build the rows around it; CriticalLog collects
 * those messages for the span of a scope.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "browser/ui/ActionPanel.h"
#include "browser/ui/CommandTable.h"
#include "browser/ui/DataBasePanel.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"
#include "support/ScriptedTagEditor.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// The critical messages logged while it lives.
class CriticalLog {
public:
    // Keeps the handler it replaces, which the destructor puts back.
    CriticalLog() { previous_ = qInstallMessageHandler(&CriticalLog::handle); }
    ~CriticalLog() {
        qInstallMessageHandler(previous_);
        // The list is static and shared, so it is cleared here; the next log starts empty as long
        // as two logs never overlap.
        messages().clear();
    }
    // A function-local static, so the plain-function handler can reach it without an instance.
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Only critical messages are kept; while this handler is installed, nothing is passed on
        // to the one it replaced.
        if (type == QtCriticalMsg) messages() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

struct MainCommands : CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    void open() {
        // The new catalogue's connection string is stored and saved in the configuration before
        // the window is built, and the window must then have a catalogue open.
        app->config.ConnStr = BuildJetConnectionString(newCatalogue());
        ASSERT_TRUE(app->config.Save());
        w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        ASSERT_FALSE(w->NoCatalogue());
    }
};

// What a toolbar shows, left to right: its buttons' captions, joined by "|".
QString captions(const QToolBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        auto* w = qobject_cast<QWidgetAction*>(a);
        // Drop-down buttons sit on the toolbar as widget actions, so their caption is the tool
        // button's text; plain actions give their own text, and actions without text are skipped.
        if (auto* b = qobject_cast<QToolButton*>(w ? w->defaultWidget() : nullptr))
            out << b->text();
        else if (!a->text().isEmpty())
            out << a->text();
    }
    return out.join("|");
}

// The links of an action page, top to bottom, joined by "|".
QString links(const QWidget* page) {
    QStringList out;
    for (int i = 0; i < page->layout()->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(page->layout()->itemAt(i)->widget()))
            out << l->objectName();
    return out.join("|");
}

TEST_F(MainCommands, EveryRowOfTheTablesNamesWhatTheWindowHas) {
    CriticalLog log;
    open();
    // Building the window must log no critical message, meaning no row named anything missing.
    EXPECT_EQ(CriticalLog::messages(), QStringList());

    std::vector<TCommand> rows = MainCommandTable(*w);
    // The panel's rows are added to the main rows, so a row's runs may name a command from either
    // table.
    for (TCommand& row : w->DataBase().CommandTable()) rows.push_back(std::move(row));
    QStringList names;
    // The fields are C strings, empty when unset, so *p tests whether a value is set.
    for (const TCommand& c : rows)
        if (*c.name) names << c.name;
    QStringList menus;
    for (const QMenu* m : w->findChildren<QMenu*>()) menus << m->objectName();
    for (const TCommand& c : rows) {
        const QString row = QString("%1 %2 %3").arg(c.name, c.caption, c.toolbar.caption);
        // MainMenu is the menu bar rather than a QMenu, so it is not among the menus found.
        if (*c.menu && QString(c.menu) != "MainMenu") {
            EXPECT_TRUE(menus.contains(c.menu)) << row.toStdString() << " in " << c.menu;
        }
        if (*c.toolbar.where) {
            EXPECT_NE(w->findChild<QToolBar*>(c.toolbar.where), nullptr)
                << row.toStdString() << " on " << c.toolbar.where;
        }
        if (*c.shows) {
            EXPECT_TRUE(w->findChild<QDockWidget*>(c.shows) || w->findChild<QToolBar*>(c.shows))
                << row.toStdString() << " shows " << c.shows;
        }
        if (*c.keysOn) {
            EXPECT_NE(w->findChild<QWidget*>(c.keysOn), nullptr)
                << row.toStdString() << " keys on " << c.keysOn;
        }
        if (*c.link.where) {
            // A link is found as a label whose object name is the link's caption.
            EXPECT_NE(w->findChild<QLabel*>(c.link.caption), nullptr)
                << row.toStdString() << " linked on " << c.link.where;
        }
        if (*c.runs) {
            EXPECT_TRUE(names.contains(c.runs)) << row.toStdString() << " runs " << c.runs;
        }
    }
    w->ExitItemClick();
}

TEST_F(MainCommands, ToolbarsAndLinksShowInTheirOrder) {
    open();
    w->show();
    const auto bar = [this](const char* name) { return captions(w->findChild<QToolBar*>(name)); };
    EXPECT_EQ(bar("StdToolbar"),
              "DevCenter|Execute|Search|Import folder|Check Aliases|Refresh|Export");
    EXPECT_EQ(bar("ToolsToolbar"), "Augments|PlayList|Browser|FTP Client|File operations");
    EXPECT_EQ(bar("DataBaseToolbar"), "Back|Forward|Show all|Info|Add...|Edit...|Delete|Refresh");
    EXPECT_TRUE(bar("WorkSpaceToolbar").contains("Save"));
    EXPECT_TRUE(bar("StyleToolbar").contains("XP Style"));
    EXPECT_TRUE(bar("WindowListToolbar").startsWith("Attach|"));
    EXPECT_TRUE(bar("MenuBar").contains("Detach"));

    auto* pages = w->findChild<TActionPanel*>()->findChild<QStackedWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(links(pages->widget(TActionPanel::ActionsPage)),
              "GSpot Codec Information|Open in associated player");
    EXPECT_EQ(links(pages->widget(TActionPanel::ImportPage)),
              "Add file to database|Import folder content|Import Compact Disk|Check aliases");
    EXPECT_EQ(links(pages->widget(TActionPanel::ExportPage)),
              "Export list to HTML|Export filtered list to HTML|Show Info Sheet");
    // A button runs its command and follows its rule: Execute needs a selected record.
    const auto execute = [&] {
        for (QAction* a : w->findChild<QToolBar*>("StdToolbar")->actions())
            if (a->text() == "Execute") return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(execute(), nullptr);
    // The Execute button follows OpenItem's enabled state and icon, which is how it needs a
    // selected record.
    EXPECT_EQ(execute()->isEnabled(), w->findChild<QAction*>("OpenItem")->isEnabled());
    EXPECT_EQ(execute()->icon().name(), w->findChild<QAction*>("OpenItem")->icon().name());
    w->ExitItemClick();
}

// A row that names something the window lacks is told and left out, in every
// build type; the rows around it are built.
TEST_F(MainCommands, ARowNamingWhatIsMissingIsLoggedAndLeftOut) {
    struct Case {
        const char* what;
        TCommand row;
        const char* told;  // the missing name, as the message gives it
    };
    const std::vector<Case> cases = {
        {"menu", {.name = "BadItem", .menu = "NoSuchMenu", .caption = "Bad"}, "NoSuchMenu"},
        {"submenu's menu",
         {.kind = TCommand::Submenu, .name = "BadSub", .menu = "NoSuchMenu", .caption = "Bad"},
         "NoSuchMenu"},
        {"toolbar", {.name = "BadItem", .toolbar = {"NoSuchToolbar", "Bad"}}, "NoSuchToolbar"},
        {"drop-down button's toolbar",
         {.toolbar = {"NoSuchToolbar", "Bad"}, .button = "BadButton", .popup = "BadMenu"},
         "NoSuchToolbar"},
        {"dock", {.menu = "FileMenu", .caption = "BadDock", .shows = "NoSuchDock"}, "NoSuchDock"},
        {"keys' widget",
         {.name = "BadItem", .menu = "FileMenu", .keys = "F9", .keysOn = "NoSuchList"},
         "NoSuchList"},
        {"action page", {.link = {"NoSuchPage", "Bad link"}, .runs = "GoodItem"}, "NoSuchPage"},
        {"command", {.toolbar = {"StdToolbar", "Bad"}, .runs = "NoSuchItem"}, "NoSuchItem"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // One log per case: its destructor clears the shared list, so each case counts only its
        // own message.
        CriticalLog log;
        QMainWindow window;
        // A bare window with only the menu bar MainMenu and the toolbar StdToolbar, so the names
        // in the bad rows find nothing.
        auto* bar = new QMenuBar(&window);
        bar->setObjectName("MainMenu");
        auto* toolbar = window.addToolBar("Standard");
        toolbar->setObjectName("StdToolbar");
        test::ScriptedTagEditor tags;
        TActionPanel panel(app->dm, app->prompter, tags);
        int ran = 0;
        // FileMenu comes before the bad row so that rows naming it can find it; GoodItem and its
        // StdToolbar button come after, showing that building goes on past the bad row.
        TMainCommands commands({
            {.kind = TCommand::Submenu, .name = "FileMenu", .menu = "MainMenu", .caption = "&File"},
            k.row,
            {.name = "GoodItem",
             .menu = "FileMenu",
             .caption = "Good",
             .handler = [&ran] { ++ran; }},
            {.toolbar = {"StdToolbar", "Good button"}, .runs = "GoodItem"},
        });
        commands.Build(window, panel);
        ASSERT_EQ(CriticalLog::messages().size(), 1)
            << CriticalLog::messages().join("\n").toStdString();
        const QString told = CriticalLog::messages().value(0);
        EXPECT_TRUE(told.contains(k.told)) << told.toStdString();
        EXPECT_TRUE(told.contains("left out")) << told.toStdString();
        auto* good = window.findChild<QAction*>("GoodItem");
        ASSERT_NE(good, nullptr);
        good->trigger();
        EXPECT_EQ(ran, 1);
        // Only the good button is on the toolbar: where the bad row named StdToolbar, its button
        // was left out.
        EXPECT_EQ(captions(toolbar), "Good button");
    }
}

}  // namespace
