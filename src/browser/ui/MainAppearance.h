#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

#include "browser/Appearance.h"
#include "browser/Workspaces.h"
#include "browser/ui/WindowLayout.h"

class QAction;
class QComboBox;
class QMainWindow;
class QMenu;
class QToolBar;

namespace pellmora {

class IniFile;
class Prompter;
class TIniConfig;
class TWindowList;

// What the main window keeps of the appearance itself: the list's view state, the
// action and tag panels' views and the filter state. capture fills those fields of
// a TAppearance, apply puts them back.
struct TAppearanceHooks {
    std::function<void(TAppearance&)> capture;
    std::function<void(const TAppearance&)> apply;
    std::function<void()> refreshList;
};

// The main window's stored look: placement, appearance and layout in the
// configuration file, named workspaces, the Style and WorkSpace toolbars, and
// "Toogle all".
class TMainAppearance : public QObject {
    Q_OBJECT
public:
    TMainAppearance(QMainWindow& window, TIniConfig& config, Prompter& prompter,
                    TAppearanceHooks hooks);
    ~TMainAppearance() override;

    // The window's toolbars (its own and those inside its panels) and its dockable
    // panels, by component name, in the order the window made them. The window makes
    // them all before its appearance.
    const QStringList& ToolbarNames() const;
    const QStringList& PanelNames() const;

    // Placement, appearance and layout ("DefWorkSpace_") from the configuration file.
    void LoadAppearanceAtStart();
    // The same three written back ("Save appearance", and at exit with AutoSaveAppearance).
    void SaveAppearance();
    void ReadAppearance(const IniFile& ini);
    void WriteAppearance(IniFile& ini) const;
    TAppearance Current() const;
    TWindowLayout& Layout() { return *layout_; }
    TWorkspaceStore& Workspaces() { return store_; }

    // WorkSpace toolbar: the "WorkSpaces" combo box and "Save". A given save action
    // (a command of the window) is placed after the combo box and left to its owner.
    void BuildWorkSpaceToolbar(QToolBar* toolbar, QAction* save = nullptr);
    QComboBox* WorkSpacesCombo() const { return combo_; }
    // Refills the combo box (and the Config menu's "WorkSpace" submenu) from the folder.
    void FillWorkspaceList();
    void FillWorkspaceMenu(QMenu* menu);
    void WorkspaceChosen(const QString& name);
    void SaveWorkspaceClick();
    void SaveAsNewWorkspaceClick();
    void DeleteWorkspaceClick();
    void SaveWorkspace(const QString& name);

    // Style toolbar: "XP Style", the menu style and the theme. A given "XP Style"
    // action is made checkable and kept in step; its owner calls SetXPStyles.
    void BuildStyleToolbar(QToolBar* toolbar, QAction* xpStyle = nullptr);
    void SetTheme(const QString& name);
    void SetXPStyles(bool on);
    // "XP Style": XP styles on when they are off, and off when on.
    void ToggleXPStyles();
    void SetMenuStyle(int style);
    QString Theme() const { return theme_; }
    bool XPStyles() const { return xpStyles_; }
    int MenuStyle() const { return menuStyle_; }
    // The Qt style in use: the theme with XP styles on, Fusion with them off.
    QString EffectiveStyle() const;

    // "Toogle all": hides the four panels, or shows again those it hid.
    void ToggleAll();
    bool TabShow() const { return tabShow_; }
    // Where the window list lives is read and written through it.
    void SetWindowList(TWindowList* list) { windowList_ = list; }

private:
    // First start: the DataBase panel takes the larger part of the window.
    void GiveTheListTheRoom();
    void applyStyle();
    void showName(const QString& name);
    void syncStyleControls();

    QMainWindow& window_;
    TIniConfig& config_;
    Prompter& prompter_;
    TAppearanceHooks hooks_;
    std::unique_ptr<TWindowLayout> layout_;
    TWorkspaceStore store_;
    QString desktopStyle_;
    QString theme_;
    bool xpStyles_ = true;
    int menuStyle_ = fmsAuto;
    bool tabShow_ = false;
    bool attachedWndList_ = false;
    TWindowList* windowList_ = nullptr;
    QSet<QString> hiddenByToggle_;
    QComboBox* combo_ = nullptr;
    QMenu* workspaceMenu_ = nullptr;
    QAction* xpAction_ = nullptr;
    QComboBox* menuStyleCombo_ = nullptr;
    QComboBox* styleCombo_ = nullptr;
};

}  // namespace pellmora
