#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "browser/ui/LanguageTexts.h"

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QObject;
class QToolButton;
class QWidget;

namespace pellmora {

class TActionPanel;

// Where a command shows besides a menu: a toolbar button or an action-panel link, with
// its own caption. Buttons and links take the order of their rows.
struct TCommandPlace {
    const char* where = "";  // toolbar objectName, or action-panel page name
    const char* caption = "";
    int textId = 0;  // the caption's identifier in language files; 0: none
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
    QString caption{};
    int textId = 0;           // the caption's identifier in language files; 0: none
    const char* keys = "";    // shortcut in portable text form
    const char* hint = "";    // tooltip and status-bar text
    int hintId = 0;           // the hint's identifier in language files
    const char* icon = "";    // freedesktop icon name
    TCommandPlace toolbar{};  // a toolbar button
    TCommandPlace link{};     // an action-panel link
    const char* keysOn = "";  // objectName of the widget the keys work in; empty: the window
    bool checkable = false;
    // The keys work anywhere in the window, also while the menu bar is hidden.
    bool windowKeys = false;
    // objectName of an exclusive group the (checkable) action joins.
    const char* group = "";
    // objectName of a dock or toolbar: the row is its show/hide item, with the row's
    // caption and keys. It needs no handler.
    const char* shows = "";
    // The toolbar button is a tool button of this objectName with a drop-down menu: a
    // submenu row's menu (the button only opens it), or the menu named by popup (the
    // button runs the handler, its arrow opens the menu). Rows fill the menu by naming it.
    const char* button = "";
    const char* popup = "";
    // The button or link runs the command of this name, built from another row: it takes
    // that row's icon, hint, rule and handler. Its row places it.
    const char* runs = "";
    // A submenu made elsewhere, shown in place of a new one.
    std::function<QMenu*()> submenu{};
    // A command without a handler is not built yet: it shows, disabled, everywhere.
    // Otherwise it is enabled when it has no rule or its rule says so.
    std::function<bool()> enabled{};
    std::function<void()> handler{};
};

// A command table and the actions, buttons and links built from it: the main
// window's, or a panel's own. A row that names a menu, toolbar, dock, widget, page or
// command that is not there is logged as critical and left out; the others are built.
class TMainCommands {
public:
    explicit TMainCommands(std::vector<TCommand> rows) : rows_(std::move(rows)) {}

    // Builds every row into the menus and toolbars found under the window (by objectName)
    // and into the action panel's pages.
    void Build(QMainWindow& window, TActionPanel& actionPanel);
    // Builds a panel's rows into the menus and toolbars found under it.
    void Build(QWidget& panel);
    // Re-applies every enabling rule.
    void UpdateEnabled();

    static bool IsEnabled(const TCommand& c);

    // Every built text that has an identifier, for ApplyLanguage.
    const std::vector<TTextSlot>& TextSlots() const { return texts_; }

private:
    struct Built {
        QList<QPointer<QAction>> actions;
        QList<QPointer<QLabel>> links;
        QToolButton* button = nullptr;
    };
    void BuildAll(QWidget& root, TActionPanel* actionPanel);
    void ResolveRuns();
    // Logs why row i cannot be built and leaves it out.
    void Reject(std::size_t i, const QString& why);
    void BuildButtons();
    void BuildMenus(QWidget& root);
    void BuildToolbars(QWidget& root);
    void BuildLinks(TActionPanel& actionPanel);
    QMenu* FindMenu(QWidget& root, const QString& name) const;
    void JoinGroup(QWidget& root, const TCommand& c, QAction* a);
    void AddText(int id, QObject* element, TTextKind kind = TTextKind::Text);

    std::vector<TCommand> rows_;
    std::vector<Built> built_;
    std::vector<bool> rejected_;
    std::vector<TTextSlot> texts_;
    QList<QMenu*> buttonMenus_;  // the drop-down menus, before their buttons are placed
};

// The toolbar separator that marks where another table's buttons go; it is not shown.
inline constexpr const char* kCommandPlace = "CommandPlace";

}  // namespace pellmora
