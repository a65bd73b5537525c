#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "browser/Appearance.h"
#include "browser/DockLayout.h"

class QDockWidget;
class QMainWindow;
class QToolBar;

namespace pellmora {

class IniFile;

// Sizes for docks lying next to each other in one direction.
struct TDockSizes {
    QList<QDockWidget*> docks;
    QList<int> sizes;
    Qt::Orientation orientation;
};

// Maps the stored layout keys onto a main window's toolbars and dock widgets:
// a dock side and an order for DockedTo, DockRow and DockPos, floating geometry
// for the Float keys, dock sizes for the DP keys. Items are found by object name.
class TWindowLayout {
public:
    TWindowLayout(QMainWindow& window, QStringList toolbars, QStringList panels);
    const QStringList& Toolbars() const { return toolbars_; }
    const QStringList& Panels() const { return panels_; }

    // The item as the window shows it now.
    TDockLayout Capture(const QString& name) const;
    // Every toolbar and panel, sections prefix + name. An item found only inside a
    // panel (a panel's own toolbar) is written but never moved.
    void Save(IniFile& ini, const QString& prefix) const;
    // Puts every item that has a readable section back where it was stored;
    // floating items are kept on screen.
    void Load(const IniFile& ini, const QString& prefix);

    // Gives docks their sizes: at once in a shown window, else once it is laid out.
    void ResizeDocks(const QList<TDockSizes>& sizes);

    // The window's placement; a maximised or minimised window gives its normal size.
    TWindowPlacement CapturePlacement() const;
    // Normal state first, then the stored size and place kept on screen, then the state.
    void ApplyPlacement(const TWindowPlacement& p);

    static Qt::DockWidgetArea DockAreaOf(DockSide side);
    static Qt::ToolBarArea ToolBarAreaOf(DockSide side);
    static DockSide SideOfDockArea(Qt::DockWidgetArea area);
    static DockSide SideOfToolBarArea(Qt::ToolBarArea area);

private:
    QToolBar* toolbar(const QString& name) const;
    QDockWidget* panel(const QString& name) const;
    bool isWindowToolbar(QToolBar* t) const;
    QHash<QString, TDockLayout> captureAll() const;
    void loadToolbars(const QHash<QString, TDockLayout>& read);
    void loadPanels(const QHash<QString, TDockLayout>& read);

    QMainWindow& window_;
    QStringList toolbars_;
    QStringList panels_;
};

}  // namespace pellmora
