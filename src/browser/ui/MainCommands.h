#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QObject;

namespace pellmora {

class TActionPanel;
class TfrmMain;

// Where a command shows besides its menu: a toolbar button or an action-panel link,
// each with its own caption, placed by order among the others of the same place.
struct TCommandPlace {
    const char* where = "";  // toolbar objectName, or action-panel page name
    const char* caption = "";
    int order = 0;
};

// The icon theme used where the desktop's own theme lacks an icon (its PNG set needs no SVG
// support).
inline constexpr const char* kIconFallbackTheme = "Adwaita";

// One row of the main window's command table. Menus, toolbars, action-panel links
// and keys are all built from these rows.
struct TCommand {
    enum Kind { Action, Separator, Submenu };
    Kind kind = Action;
    const char* name = "";  // objectName of the action (or submenu)
    const char* menu = "";  // objectName of the menu it appears in ("MainMenu": the menu bar)
    const char* caption = "";
    const char* keys = "";    // shortcut in portable text form
    const char* hint = "";    // tooltip and status-bar text
    const char* icon = "";    // freedesktop icon name
    TCommandPlace toolbar{};  // a toolbar button
    TCommandPlace link{};     // an action-panel link
    const char* keysOn = "";  // objectName of the widget the keys work in; empty: the window
    bool checkable = false;
    // A submenu made elsewhere, shown in place of a new one.
    std::function<QMenu*()> submenu{};
    // A command without a handler is not built yet: it shows, disabled, everywhere.
    // Otherwise it is enabled when it has no rule or its rule says so.
    std::function<bool()> enabled{};
    std::function<void()> handler{};
};

// The main window's commands: the table, and the actions and links built from it.
class TMainCommands {
public:
    explicit TMainCommands(std::vector<TCommand> rows) : rows_(std::move(rows)) {}

    // Builds every row into the menus and toolbars found under the window (by objectName)
    // and into the action panel's pages.
    void Build(QMainWindow& window, TActionPanel& actionPanel);
    // Re-applies every enabling rule.
    void UpdateEnabled();

    static bool IsEnabled(const TCommand& c);

private:
    struct Built {
        QList<QPointer<QAction>> actions;
        QList<QPointer<QLabel>> links;
    };
    void BuildMenus(QMainWindow& window);
    void BuildToolbars(QMainWindow& window);
    void BuildLinks(TActionPanel& actionPanel);

    std::vector<TCommand> rows_;
    std::vector<Built> built_;
};

// The main window's command table. A new command is one row here and a handler.
std::vector<TCommand> MainCommandTable(TfrmMain& w);

}  // namespace pellmora
