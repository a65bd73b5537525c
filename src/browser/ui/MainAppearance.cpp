/*
 * Keeps the main window's look in step with the configuration file and with named workspaces:
 * placement, style settings and the dock and toolbar layout are read at start and written back on
 * request. The theme, the XP styles flag and the menu style live in fields. applyStyle turns them
 * into the application's Qt style, and syncStyleControls pushes them into the Style toolbar's
 * widgets once those exist. The WorkSpace combo box and the WorkSpace menu both list the store's
 * names and lead to WorkspaceChosen, which loads the layout under the workspace prefix. The hooks
 * let the owner add its own appearance fields, restore them and refresh its list.
 */
#include "browser/ui/MainAppearance.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>

#include "app/IniFile.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "browser/Placement.h"
#include "browser/ui/WindowList.h"
#include "browser/ui/WorkAreas.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Collects the names of every QToolBar below the window at any depth, so toolbars inside dock
// panels count too; unnamed toolbars are skipped.
QStringList toolbarsOf(const QMainWindow& window) {
    QStringList names;
    for (const QToolBar* t : window.findChildren<QToolBar*>())
        if (!t->objectName().isEmpty()) names << t->objectName();
    return names;
}

// Only docks parented directly to the window are listed, unlike toolbars; unnamed docks are
// skipped.
QStringList panelsOf(const QMainWindow& window) {
    QStringList names;
    for (const QDockWidget* d : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!d->objectName().isEmpty()) names << d->objectName();
    return names;
}

}  // namespace

// Both lists are the ones the layout was given in the constructor, so a toolbar or panel made
// later is not in them.
const QStringList& TMainAppearance::ToolbarNames() const { return layout_->Toolbars(); }
const QStringList& TMainAppearance::PanelNames() const { return layout_->Panels(); }

// layout_ is built from the toolbars and docks the window has at this moment, so they must exist
// before this object does. The store asks for the workspaces folder through a lambda each time, so
// it sees later changes to config_.
TMainAppearance::TMainAppearance(QMainWindow& window, TIniConfig& config, Prompter& prompter,
                                 TAppearanceHooks hooks)
    : QObject(&window),
      window_(window),
      config_(config),
      prompter_(prompter),
      hooks_(std::move(hooks)),
      layout_(std::make_unique<TWindowLayout>(window, toolbarsOf(window), panelsOf(window))),
      store_(prompter, [this] { return config_.WorkSpacesFolder; }) {
    // theme_ starts as the style the application started with, so until an ini is read the theme
    // is the desktop's own.
    desktopStyle_ = QApplication::style()->name();
    // Style names as the style factory lists them ("Fusion", not "fusion").
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(desktopStyle_, Qt::CaseInsensitive) == 0) desktopStyle_ = key;
    theme_ = desktopStyle_;
}

TMainAppearance::~TMainAppearance() = default;

TAppearance TMainAppearance::Current() const {
    TAppearance a;
    a.Theme = theme_;
    a.XPStyles = xpStyles_;
    a.MenuStyle = menuStyle_;
    a.TabShow = tabShow_;
    // With a live window list its own attachment state wins over the last value read; capture then
    // lets the owner fill in its fields.
    a.AttachedWndList = windowList_ ? windowList_->Attached() : attachedWndList_;
    if (hooks_.capture) hooks_.capture(a);
    return a;
}

void TMainAppearance::ReadAppearance(const IniFile& ini) {
    // Starts from Current(), so the reader works on a full set of present values; the installed
    // style names go along with them.
    TAppearance a = Current();
    pellmora::ReadAppearance(ini, kMainWindowComponent, a, QStyleFactory::keys());
    theme_ = a.Theme;
    xpStyles_ = a.XPStyles;
    menuStyle_ = a.MenuStyle;
    tabShow_ = a.TabShow;
    attachedWndList_ = a.AttachedWndList;
    // The window list is told the new attachment, the style is applied and the toolbar controls
    // resynced before the owner's apply hook gets the whole TAppearance.
    if (windowList_) windowList_->SetAttached(attachedWndList_);
    applyStyle();
    syncStyleControls();
    if (hooks_.apply) hooks_.apply(a);
}

void TMainAppearance::WriteAppearance(IniFile& ini) const {
    pellmora::WriteAppearance(ini, kMainWindowComponent, Current());
}

// Order matters: placement first, then appearance, then the default layout, and last the dock
// sizes, either stored or the first-start split.
void TMainAppearance::LoadAppearanceAtStart() {
    const IniFile ini(config_.FileName());
    const QString component = kMainWindowComponent;
    // The window's present placement is what ReadWindowPlacement starts from.
    TWindowPlacement placement = layout_->CapturePlacement();
    // Nothing stored yet: the first window takes most of the screen.
    if (!ini.hasKey(kAppearanceSection, component + "_ClientWidth") &&
        !ini.hasKey(kAppearanceSection, component + "_ClientHeight")) {
        const QRect r = FirstStartGeometry(primaryWorkArea(), window_.minimumSize());
        placement.Left = r.x();
        placement.Top = r.y();
        placement.ClientWidth = r.width();
        placement.ClientHeight = r.height();
    }
    layout_->ApplyPlacement(ReadWindowPlacement(ini, component, placement));
    ReadAppearance(ini);
    layout_->Load(ini, kDefLayoutPrefix);
    // When ReadDockLayout reports nothing for the data panel, the three panels get the first-start
    // proportions.
    if (!ReadDockLayout(ini, kDefLayoutPrefix, "DockableDataPanel", {})) GiveTheListTheRoom();
}

// Needs all three docks, or it does nothing. Example: a 1200x800 window asks for the list 540 and
// the actions 300 across, and for the list 440 and the description 200 down.
void TMainAppearance::GiveTheListTheRoom() {
    const auto dock = [this](const char* name) {
        return window_.findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly);
    };
    QDockWidget* list = dock("DockableDataPanel");
    QDockWidget* description = dock("DockableDiscPanel");
    QDockWidget* actions = dock("DockableActionPanel");
    if (!list || !description || !actions) return;
    const QSize size = window_.size();
    layout_->ResizeDocks(
        {{{list, actions}, {size.width() * 9 / 20, size.width() / 4}, Qt::Horizontal},
         {{list, description}, {size.height() * 11 / 20, size.height() / 4}, Qt::Vertical}});
}

void TMainAppearance::SaveAppearance() {
    IniFile ini(config_.FileName());
    // The same three parts as at start, with the placement captured from the window as it is now.
    WriteWindowPlacement(ini, kMainWindowComponent, layout_->CapturePlacement());
    WriteAppearance(ini);
    layout_->Save(ini, kDefLayoutPrefix);
    // A configuration that cannot be written is left alone, as the settings are.
    if (!ini.save()) qCWarning(lcBrowser) << "cannot save the appearance";
}

// ---- workspaces

void TMainAppearance::BuildWorkSpaceToolbar(QToolBar* toolbar, QAction* save) {
    combo_ = new QComboBox(toolbar);
    combo_->setObjectName("WorkSpaces");
    // Editable so a new name can be typed; NoInsert keeps typed text out of the items, which come
    // only from the store.
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumContentsLength(14);
    combo_->setToolTip("Select workspace layout");
    combo_->lineEdit()->setPlaceholderText("Workspace name");
    // activated fires only on a user choice, not on the setCurrentIndex calls in showName, so a
    // refill does not load a workspace.
    connect(combo_, &QComboBox::activated, this,
            [this](int index) { WorkspaceChosen(combo_->itemText(index)); });
    // A given save action keeps its owner's wiring and only gets the combo box inserted before it;
    // without one, a Save action is made here and wired to SaveWorkspaceClick.
    if (save) {
        toolbar->insertWidget(save, combo_);
    } else {
        toolbar->addWidget(combo_);
        save = toolbar->addAction("Save");
        save->setObjectName("SaveWorkspaceBtn");
        connect(save, &QAction::triggered, this, [this] { SaveWorkspaceClick(); });
    }
    save->setToolTip("Save current workspace layout");
}

void TMainAppearance::showName(const QString& name) {
    if (!combo_) return;
    // The item itself, when there is one: an editable combo box whose text matches an
    // item it does not show would choose that item when it loses the focus.
    const int index = name.isEmpty() ? -1 : combo_->findText(name);
    combo_->setCurrentIndex(index);
    // With no matching item, or an empty name, index -1 clears the selection and the name is shown
    // as bare edit text.
    if (index < 0) combo_->setEditText(name);
}

void TMainAppearance::FillWorkspaceList() {
    const QStringList names = store_.List();
    if (combo_) {
        // clear() would drop the shown text, so it is kept and shown again; a name the store no
        // longer lists stays as edit text.
        const QString text = combo_->currentText();
        combo_->clear();
        combo_->addItems(names);
        showName(text);
    }
    if (workspaceMenu_) FillWorkspaceMenu(workspaceMenu_);
}

void TMainAppearance::FillWorkspaceMenu(QMenu* menu) {
    // The menu is remembered so later refills and choices rebuild it. The checkmark follows the
    // combo box's text, so without a combo box no item is checked.
    workspaceMenu_ = menu;
    menu->clear();
    for (const QString& name : store_.List()) {
        QAction* a = menu->addAction(name);
        a->setCheckable(true);
        a->setChecked(combo_ && combo_->currentText() == name);
        connect(a, &QAction::triggered, this, [this, name] {
            // showName comes first, so the combo box already holds the chosen name when the menu
            // is refilled and its checkmark is set.
            showName(name);
            WorkspaceChosen(name);
        });
    }
}

void TMainAppearance::WorkspaceChosen(const QString& name) {
    // The store hands the workspace's ini to the lambda. The layout uses the workspace prefix, not
    // the default one, and appearance is read too only when InclAppearanceInfoInWorkLayaut is set.
    store_.Load(name, [this](const IniFile& ini) {
        layout_->Load(ini, kWorkSpaceLayoutPrefix);
        if (config_.InclAppearanceInfoInWorkLayaut) ReadAppearance(ini);
    });
    // Refilled so the checkmark moves to the workspace just chosen.
    if (workspaceMenu_) FillWorkspaceMenu(workspaceMenu_);
    if (hooks_.refreshList) hooks_.refreshList();
}

void TMainAppearance::SaveWorkspace(const QString& name) {
    store_.Save(name, [this](IniFile& ini) {
        layout_->Save(ini, kWorkSpaceLayoutPrefix);
        if (config_.InclAppearanceInfoInWorkLayaut) WriteAppearance(ini);
    });
}

void TMainAppearance::SaveWorkspaceClick() {
    // Saves under whatever the combo box shows, typed or chosen; without a combo box an empty name
    // goes to the store.
    SaveWorkspace(combo_ ? combo_->currentText() : QString());
    FillWorkspaceList();
    if (hooks_.refreshList) hooks_.refreshList();
}

void TMainAppearance::SaveAsNewWorkspaceClick() {
    QString name;
    // Cancel or an empty name leaves everything as it was.
    if (!prompter_.inputQuery("Save current workspace as...", "Name:", name) || name.isEmpty())
        return;
    // The name is shown before the save, so the refill that follows finds it and keeps it
    // selected.
    showName(name);
    SaveWorkspace(name);
    FillWorkspaceList();
    if (hooks_.refreshList) hooks_.refreshList();
}

void TMainAppearance::DeleteWorkspaceClick() {
    const QString name = combo_ ? combo_->currentText() : QString();
    if (!name.isEmpty()) {
        // The name is cleared only when the store reports the deletion. refreshList runs even when
        // there was no name to delete.
        if (store_.Delete(name)) showName(QString());
        FillWorkspaceList();
    }
    if (hooks_.refreshList) hooks_.refreshList();
}

// ---- styles

QString TMainAppearance::EffectiveStyle() const { return xpStyles_ ? theme_ : QString("Fusion"); }

void TMainAppearance::applyStyle() {
    const QString wanted = EffectiveStyle();
    // Nothing happens when the wanted style is already in use (case ignored) or is not installed.
    // Example: with XP styles off the wanted style is Fusion, whatever the theme.
    if (QApplication::style()->name().compare(wanted, Qt::CaseInsensitive) == 0) return;
    if (!QStyleFactory::keys().contains(wanted, Qt::CaseInsensitive)) return;
    QApplication::setStyle(wanted);
}

void TMainAppearance::SetTheme(const QString& name) {
    // A theme that is not installed is ignored.
    if (!QStyleFactory::keys().contains(name, Qt::CaseSensitive)) return;
    theme_ = name;
    applyStyle();
    syncStyleControls();
}

void TMainAppearance::SetXPStyles(bool on) {
    xpStyles_ = on;
    applyStyle();
    syncStyleControls();
}

void TMainAppearance::SetMenuStyle(int style) {
    // Qt draws its menus flat already; the choice is kept for the file.
    menuStyle_ = (style >= fmsAuto && style <= fmsDisable) ? style : fmsAuto;
    syncStyleControls();
}

void TMainAppearance::BuildStyleToolbar(QToolBar* toolbar, QAction* xpStyle) {
    // A given action is only made checkable and given a tooltip; its trigger stays with its owner.
    // Otherwise a new action calls SetXPStyles with its new checked state.
    xpAction_ = xpStyle;
    if (!xpAction_) {
        xpAction_ = toolbar->addAction("XP Style");
        xpAction_->setObjectName("XPStyleBtn");
        connect(xpAction_, &QAction::triggered, this, [this](bool on) { SetXPStyles(on); });
    }
    xpAction_->setCheckable(true);
    xpAction_->setToolTip("Toggle Windows XP styles");
    toolbar->addSeparator();
    auto* menuLabel = new QLabel("Menu:", toolbar);
    menuLabel->setObjectName("MenuStyleLabel");
    menuLabel->setToolTip("Menu style");
    toolbar->addWidget(menuLabel);
    menuStyleCombo_ = new QComboBox(toolbar);
    menuStyleCombo_->setObjectName("MenuStyleCombo");
    menuStyleCombo_->addItems({"Auto", "Flat Enable", "Flat Disable"});
    menuStyleCombo_->setToolTip("Menu style");
    toolbar->addWidget(menuStyleCombo_);
    auto* styleLabel = new QLabel("Style:", toolbar);
    styleLabel->setObjectName("StyleLabel");
    styleLabel->setToolTip("Window style");
    toolbar->addWidget(styleLabel);
    styleCombo_ = new QComboBox(toolbar);
    styleCombo_->setObjectName("StyleCombo");
    styleCombo_->setToolTip("Window style");
    // Lists the installed styles, the same names SetTheme accepts.
    styleCombo_->addItems(QStyleFactory::keys());
    toolbar->addWidget(styleCombo_);
    // activated only, so the setCurrentIndex calls in syncStyleControls do not loop back into the
    // setters.
    connect(menuStyleCombo_, &QComboBox::activated, this, [this](int i) { SetMenuStyle(i); });
    connect(styleCombo_, &QComboBox::activated, this,
            [this](int i) { SetTheme(styleCombo_->itemText(i)); });
    syncStyleControls();
}

// Each control is touched only once it exists, so this can run before BuildStyleToolbar. A theme
// not in the list gives index -1, leaving no style selected.
void TMainAppearance::syncStyleControls() {
    if (xpAction_) xpAction_->setChecked(xpStyles_);
    if (menuStyleCombo_) menuStyleCombo_->setCurrentIndex(menuStyle_);
    if (styleCombo_) styleCombo_->setCurrentIndex(styleCombo_->findText(theme_));
}

// ---- "Toogle all"

void TMainAppearance::ToggleAll() {
    // tabShow_ true means the panels are hidden by this toggle. Panels named in PanelNames that
    // the window no longer has are skipped.
    QList<QDockWidget*> panels;
    for (const QString& name : PanelNames())
        if (auto* d = window_.findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly))
            panels << d;
    if (!tabShow_) {
        // Only panels visible at this moment are recorded, so panels the user had hidden stay
        // hidden when they are shown again.
        hiddenByToggle_.clear();
        for (QDockWidget* d : panels) {
            if (!d->isHidden()) hiddenByToggle_.insert(d->objectName());
            d->hide();
        }
        tabShow_ = true;
        return;
    }
    // After a restart nothing is recorded: every panel comes back.
    const bool all = hiddenByToggle_.isEmpty();
    for (QDockWidget* d : panels)
        if (all || hiddenByToggle_.contains(d->objectName())) d->show();
    hiddenByToggle_.clear();
    tabShow_ = false;
}

void TMainAppearance::ToggleXPStyles() { SetXPStyles(!xpStyles_); }

}  // namespace pellmora
