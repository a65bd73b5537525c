/*
 * Turns the rows_ table of command descriptions into Qt objects: drop-down tool buttons, menu
 * items, toolbar actions and action-panel links, each calling its row's handler. BuildAll runs the
 * passes in a fixed order over the same rows. It records each row's objects in built_ and the
 * translatable texts in texts_. A row that fails a check is logged, marked in rejected_ and
 * skipped by every later pass. Rows may borrow another row's handler through runs, which is
 * resolved before any handler is connected. UpdateEnabled then enables or disables every built
 * action and link by its row's enabled callback.
 */
#include "browser/ui/CommandTable.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "browser/ui/ActionPanel.h"
#include "platform/Logging.h"

namespace pellmora {

bool TMainCommands::IsEnabled(const TCommand& c) {
    // A submenu needs no handler and is on unless its enabled callback says otherwise. Any other
    // row is off without a handler, even when enabled would allow it.
    if (c.kind == TCommand::Submenu) return !c.enabled || c.enabled();
    return c.handler && (!c.enabled || c.enabled());
}

void TMainCommands::Build(QMainWindow& window, TActionPanel& actionPanel) {
    BuildAll(window, &actionPanel);
}

// Without an action panel the link pass is skipped, so rows with links build only their other
// parts.
void TMainCommands::Build(QWidget& panel) { BuildAll(panel, nullptr); }

void TMainCommands::BuildAll(QWidget& root, TActionPanel* actionPanel) {
    // Icons come from the desktop's theme; a bare machine still has the theme that
    // make deps installs, so the program looks the same everywhere.
    if (QIcon::fallbackThemeName() != kIconFallbackTheme)
        QIcon::setFallbackThemeName(kIconFallbackTheme);
    // Without a desktop (no platform theme) neither the theme nor the system's icon
    // folders are known: the fallback becomes the theme, looked up where XDG keeps icons.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        "icons", QStandardPaths::LocateDirectory))
        if (!searchPaths.contains(dir)) searchPaths << dir;
    QIcon::setThemeSearchPaths(searchPaths);
    // Only an empty theme name is replaced; a theme the platform set stays, with the fallback
    // behind it.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(kIconFallbackTheme);
    // Each build starts afresh: one built_ and rejected_ entry per row, indexed like rows_, and no
    // texts.
    built_.assign(rows_.size(), {});
    texts_.clear();
    rejected_.assign(rows_.size(), false);
    // The order matters. runs is resolved before any handler is connected, buttons are built
    // before menus so their menus can be filled, and toolbars come after both so they can take the
    // buttons.
    ResolveRuns();
    BuildButtons();
    BuildMenus(root);
    BuildToolbars(root);
    if (actionPanel) BuildLinks(*actionPanel);
    UpdateEnabled();
}

void TMainCommands::Reject(std::size_t i, const QString& why) {
    const TCommand& c = rows_[i];
    // For the log line only, the row is named by the first non-empty of name, caption, toolbar
    // caption and link caption.
    const QString label = *c.name                ? QString(c.name)
                          : !c.caption.isEmpty() ? c.caption
                          : *c.toolbar.caption   ? QString(c.toolbar.caption)
                                                 : QString(c.link.caption);
    qCCritical(lcUi).noquote()
        << QString("command row %1 \"%2\": %3; the row is left out").arg(i).arg(label, why);
    rejected_[i] = true;
}

// A button or link of another row's command takes what that row runs.
void TMainCommands::ResolveRuns() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        TCommand& c = rows_[i];
        if (!*c.runs) continue;
        const auto of = std::find_if(rows_.begin(), rows_.end(), [&c](const TCommand& r) {
            // The target must have a name and must not itself run another row, so runs never
            // chains: a row that runs a runner is rejected.
            return *r.name && !*r.runs && QString(r.name) == c.runs;
        });
        if (of == rows_.end()) {
            Reject(i, QString("runs \"%1\", which no row names").arg(c.runs));
            continue;
        }
        // These fields are overwritten in the row itself, so later passes treat the borrowed icon,
        // hint, enabled check and handler as the row's own.
        c.icon = of->icon;
        c.hint = of->hint;
        c.enabled = of->enabled;
        c.handler = of->handler;
    }
}

// Drop-down buttons and their menus come first: rows after them fill the menus.
void TMainCommands::BuildButtons() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.button || rejected_[i]) continue;
        auto* b = new QToolButton;
        b->setObjectName(c.button);
        auto* menu = new QMenu(b);
        // A submenu button's menu takes the row's name and any other button's menu takes its popup
        // name; BuildMenus finds either one by that name.
        menu->setObjectName(c.kind == TCommand::Submenu ? c.name : c.popup);
        if (c.kind == TCommand::Submenu) {
            b->setText(c.toolbar.caption);
            // A submenu button only opens its menu. A command button runs its action on a click
            // and opens the menu from its arrow.
            b->setPopupMode(QToolButton::InstantPopup);
            AddText(c.toolbar.textId, b);
        } else {
            auto* a = new QAction(c.toolbar.caption, b);
            AddText(c.toolbar.textId, a);
            AddText(c.hintId, a, TTextKind::Hint);
            if (*c.hint) a->setToolTip(c.hint);
            if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
            if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
            b->setDefaultAction(a);
            b->setPopupMode(QToolButton::MenuButtonPopup);
            built_[i].actions << a;
        }
        b->setMenu(menu);
        // The buttons have no parent yet, so root.findChild cannot reach their menus; FindMenu
        // looks in this list first.
        buttonMenus_ << menu;
        built_[i].button = b;
    }
}

QMenu* TMainCommands::FindMenu(QWidget& root, const QString& name) const {
    for (QMenu* m : buttonMenus_)
        if (m->objectName() == name) return m;
    return root.findChild<QMenu*>(name);
}

void TMainCommands::AddText(int id, QObject* element, TTextKind kind) {
    if (id) texts_.push_back(MakeTextSlot(id, element, kind));
}

void TMainCommands::JoinGroup(QWidget& root, const TCommand& c, QAction* a) {
    if (!*c.group) return;
    // Only direct children of root count, and the group is made on first use, so rows naming the
    // same group share one exclusive group.
    auto* group = root.findChild<QActionGroup*>(c.group, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(&root);
        group->setObjectName(c.group);
    }
    group->addAction(a);
}

void TMainCommands::BuildMenus(QWidget& root) {
    auto* bar = root.findChild<QMenuBar*>("MainMenu");
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.menu || rejected_[i]) continue;
        // Only a submenu row goes on the menu bar itself; any other row naming "MainMenu" must
        // find a menu of that name.
        const bool onBar = QString(c.menu) == "MainMenu" && c.kind == TCommand::Submenu;
        QMenu* menu = onBar ? nullptr : FindMenu(root, c.menu);
        if (onBar ? !bar : !menu) {
            Reject(i, QString("its menu \"%1\" does not exist").arg(c.menu));
            continue;
        }
        if (c.kind == TCommand::Submenu && c.submenu) {
            QMenu* made = c.submenu();
            if (!made) {
                Reject(i, "its submenu is not made");
                continue;
            }
            // A menu that already has a place gets an item of its own here, with its own text.
            QAction* a = nullptr;
            // A menu with no associated objects is not placed anywhere yet, so it is added as it
            // is. A menu already in use is reached through a new action with this row's caption,
            // and its first place is left alone.
            if (made->menuAction()->associatedObjects().isEmpty()) {
                a = menu->addMenu(made);
            } else {
                a = new QAction(c.caption, menu);
                a->setMenu(made);
                menu->addAction(a);
            }
            if (*c.name) a->setObjectName(c.name);
            AddText(c.textId, a);
            built_[i].actions << a;
            continue;
        }
        if (c.kind == TCommand::Submenu) {
            QMenu* sub = onBar ? bar->addMenu(c.caption) : menu->addMenu(c.caption);
            sub->setObjectName(c.name);
            AddText(c.textId, sub->menuAction());
            built_[i].actions << sub->menuAction();
            continue;
        }
        if (c.kind == TCommand::Separator) {
            QAction* s = menu->addSeparator();
            if (*c.name) s->setObjectName(c.name);
            continue;
        }
        QWidget* keysOn = nullptr;
        if (*c.keysOn && !(keysOn = root.findChild<QWidget*>(c.keysOn))) {
            Reject(i, QString("its keys' widget \"%1\" does not exist").arg(c.keysOn));
            continue;
        }
        if (*c.shows) {
            // A dock's or toolbar's own show/hide item; it follows the widget by itself.
            QAction* a = nullptr;
            if (auto* dock = root.findChild<QDockWidget*>(c.shows))
                a = dock->toggleViewAction();
            else if (auto* toolbar = root.findChild<QToolBar*>(c.shows))
                a = toolbar->toggleViewAction();
            if (!a) {
                Reject(i, QString("it shows \"%1\", which is no dock or toolbar").arg(c.shows));
                continue;
            }
            a->setText(c.caption);
            AddText(c.textId, a);
            if (*c.keys) a->setShortcut(QKeySequence(c.keys));
            menu->addAction(a);
            // The same rule as for plain items below: keys, or windowKeys, put the action on the
            // window too.
            if (c.windowKeys || *c.keys) root.addAction(a);
            continue;
        }
        QAction* a = menu->addAction(c.caption);
        a->setObjectName(c.name);
        AddText(c.textId, a);
        AddText(c.hintId, a, TTextKind::Hint);
        if (*c.keys) a->setShortcut(QKeySequence(c.keys));
        if (*c.hint) a->setStatusTip(c.hint), a->setToolTip(c.hint);
        if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
        // An item in a group is checkable even when the row does not ask for it.
        a->setCheckable(c.checkable || *c.group);
        JoinGroup(root, c, a);
        if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
        if (keysOn) {
            keysOn->addAction(a);
            // The keys then fire only while that widget has the focus.
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        // Menu keys work wherever the focus is in the window, as long as it is active,
        // not only while their menu can be reached.
        if (c.windowKeys || (*c.keys && !*c.keysOn)) root.addAction(a);
        built_[i].actions << a;
    }
}

void TMainCommands::BuildToolbars(QWidget& root) {
    QList<QAction*> mine;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.toolbar.where || rejected_[i]) continue;
        auto* bar = root.findChild<QToolBar*>(c.toolbar.where);
        if (!bar) {
            Reject(i, QString("its toolbar \"%1\" does not exist").arg(c.toolbar.where));
            // The button was made for this toolbar, so it goes with the row. Its menu leaves
            // buttonMenus_ before the delete destroys it along with the button.
            if (QToolButton* b = built_[i].button) {
                buttonMenus_.removeAll(b->menu());
                delete b;
                built_[i] = {};
            }
            continue;
        }
        // A toolbar that holds another table's buttons marks where this table's go.
        QAction* place = nullptr;
        for (QAction* x : bar->actions())
            if (x->objectName() == kCommandPlace && !mine.contains(x)) place = x;
        if (c.kind == TCommand::Separator) {
            QAction* s = bar->insertSeparator(place);
            if (*c.name) s->setObjectName(c.name);
            // A separator named as the marker stays hidden and tells the next table built onto
            // this bar where its buttons go.
            if (QString(c.name) == kCommandPlace) s->setVisible(false);
            mine << s;
            continue;
        }
        if (QToolButton* b = built_[i].button) {
            // insertWidget returns the action that stands for the button, and it is kept in mine
            // like the other items.
            mine << bar->insertWidget(place, b);
            continue;
        }
        auto* a = new QAction(c.toolbar.caption, bar);
        AddText(c.toolbar.textId, a);
        // A menu command's hint has the menu item; a button of its own has the button.
        if (!*c.menu) AddText(c.hintId, a, TTextKind::Hint);
        bar->insertAction(place, a);
        mine << a;
        // The menu item, when there is one, carries the command's name.
        if (!*c.menu) a->setObjectName(c.name);
        if (*c.hint) a->setToolTip(c.hint);
        if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
        if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
        built_[i].actions << a;
    }
}

void TMainCommands::BuildLinks(TActionPanel& actionPanel) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.link.where || rejected_[i]) continue;
        QLabel* l = actionPanel.AddLink(c.link.where, c.link.caption);
        if (!l) {
            Reject(i, QString("its action page \"%1\" does not exist").arg(c.link.where));
            continue;
        }
        // Every link of a row calls the same handler; the link's href is not passed on.
        if (c.handler) QObject::connect(l, &QLabel::linkActivated, l, [h = c.handler] { h(); });
        AddText(c.link.textId, l);
        built_[i].links << l;
    }
}

void TMainCommands::UpdateEnabled() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Separators have no enabled state. Every other row enables all its built actions and
        // links by one IsEnabled result.
        if (rows_[i].kind == TCommand::Separator) continue;
        const bool on = IsEnabled(rows_[i]);
        for (QAction* a : built_[i].actions)
            if (a) a->setEnabled(on);
        for (QLabel* l : built_[i].links)
            if (l) l->setEnabled(on);
    }
}

}  // namespace pellmora
