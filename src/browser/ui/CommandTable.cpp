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

namespace pellmora {

bool TMainCommands::IsEnabled(const TCommand& c) {
    if (c.kind == TCommand::Submenu) return !c.enabled || c.enabled();
    return c.handler && (!c.enabled || c.enabled());
}

void TMainCommands::Build(QMainWindow& window, TActionPanel& actionPanel) {
    BuildAll(window, &actionPanel);
}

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
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(kIconFallbackTheme);
    built_.assign(rows_.size(), {});
    BuildButtons();
    BuildMenus(root);
    BuildToolbars(root);
    if (actionPanel) BuildLinks(*actionPanel);
    UpdateEnabled();
}

// Drop-down buttons and their menus come first: rows after them fill the menus.
void TMainCommands::BuildButtons() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.button) continue;
        auto* b = new QToolButton;
        b->setObjectName(c.button);
        auto* menu = new QMenu(b);
        menu->setObjectName(c.kind == TCommand::Submenu ? c.name : c.popup);
        if (c.kind == TCommand::Submenu) {
            b->setText(c.toolbar.caption);
            b->setPopupMode(QToolButton::InstantPopup);
        } else {
            auto* a = new QAction(c.toolbar.caption, b);
            if (*c.hint) a->setToolTip(c.hint);
            if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
            if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
            b->setDefaultAction(a);
            b->setPopupMode(QToolButton::MenuButtonPopup);
            built_[i].actions << a;
        }
        b->setMenu(menu);
        buttonMenus_ << menu;
        built_[i].button = b;
    }
}

QMenu* TMainCommands::FindMenu(QWidget& root, const QString& name) const {
    for (QMenu* m : buttonMenus_)
        if (m->objectName() == name) return m;
    return root.findChild<QMenu*>(name);
}

void TMainCommands::JoinGroup(QWidget& root, const TCommand& c, QAction* a) {
    if (!*c.group) return;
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
        if (!*c.menu) continue;
        QMenu* menu = FindMenu(root, c.menu);
        if (c.kind == TCommand::Submenu && c.submenu) {
            QAction* a = menu->addMenu(c.submenu());
            if (*c.name) a->setObjectName(c.name);
            built_[i].actions << a;
            continue;
        }
        if (c.kind == TCommand::Submenu) {
            QMenu* sub =
                QString(c.menu) == "MainMenu" ? bar->addMenu(c.caption) : menu->addMenu(c.caption);
            sub->setObjectName(c.name);
            built_[i].actions << sub->menuAction();
            continue;
        }
        Q_ASSERT_X(menu, c.menu, "a command's menu must exist before the commands are built");
        if (c.kind == TCommand::Separator) {
            QAction* s = menu->addSeparator();
            if (*c.name) s->setObjectName(c.name);
            continue;
        }
        if (*c.shows) {
            // A dock's or toolbar's own show/hide item; it follows the widget by itself.
            QAction* a = nullptr;
            if (auto* dock = root.findChild<QDockWidget*>(c.shows))
                a = dock->toggleViewAction();
            else if (auto* toolbar = root.findChild<QToolBar*>(c.shows))
                a = toolbar->toggleViewAction();
            Q_ASSERT_X(a, c.shows, "a show/hide item needs its dock or toolbar");
            a->setText(c.caption);
            if (*c.keys) a->setShortcut(QKeySequence(c.keys));
            menu->addAction(a);
            if (c.windowKeys || *c.keys) root.addAction(a);
            continue;
        }
        QAction* a = menu->addAction(c.caption);
        a->setObjectName(c.name);
        if (*c.keys) a->setShortcut(QKeySequence(c.keys));
        if (*c.hint) a->setStatusTip(c.hint), a->setToolTip(c.hint);
        if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
        a->setCheckable(c.checkable || *c.group);
        JoinGroup(root, c, a);
        if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
        if (*c.keysOn) {
            if (auto* on = root.findChild<QWidget*>(c.keysOn)) {
                on->addAction(a);
                a->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        // Menu keys work wherever the focus is in the window, as long as it is active,
        // not only while their menu can be reached.
        if (c.windowKeys || (*c.keys && !*c.keysOn)) root.addAction(a);
        built_[i].actions << a;
    }
}

void TMainCommands::BuildToolbars(QWidget& root) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (*rows_[i].toolbar.where) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].toolbar.order < rows_[b].toolbar.order;
    });
    QList<QAction*> mine;
    for (std::size_t i : order) {
        const TCommand& c = rows_[i];
        auto* bar = root.findChild<QToolBar*>(c.toolbar.where);
        Q_ASSERT_X(bar, c.toolbar.where, "a command's toolbar must exist before the build");
        // A toolbar that holds another table's buttons marks where this table's go.
        QAction* place = nullptr;
        for (QAction* x : bar->actions())
            if (x->objectName() == kCommandPlace && !mine.contains(x)) place = x;
        if (c.kind == TCommand::Separator) {
            QAction* s = bar->insertSeparator(place);
            if (*c.name) s->setObjectName(c.name);
            if (QString(c.name) == kCommandPlace) s->setVisible(false);
            mine << s;
            continue;
        }
        if (QToolButton* b = built_[i].button) {
            mine << bar->insertWidget(place, b);
            continue;
        }
        auto* a = new QAction(c.toolbar.caption, bar);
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
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (*rows_[i].link.where) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].link.order < rows_[b].link.order;
    });
    for (std::size_t i : order) {
        const TCommand& c = rows_[i];
        QLabel* l = actionPanel.AddLink(c.link.where, c.link.caption);
        if (c.handler) QObject::connect(l, &QLabel::linkActivated, l, [h = c.handler] { h(); });
        built_[i].links << l;
    }
}

void TMainCommands::UpdateEnabled() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == TCommand::Separator) continue;
        const bool on = IsEnabled(rows_[i]);
        for (QAction* a : built_[i].actions)
            if (a) a->setEnabled(on);
        for (QLabel* l : built_[i].links)
            if (l) l->setEnabled(on);
    }
}

}  // namespace pellmora
