#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace pellmora {

class IniFile;

// Layout section prefixes: the configuration file's own layout and a workspace file's.
inline constexpr char kDefLayoutPrefix[] = "DefWorkSpace_";
inline constexpr char kWorkSpaceLayoutPrefix[] = "WorkSpace_";
// The only layout revision read back; a section with another one is ignored.
inline constexpr int kLayoutRev = 2000;

enum class DockSide { None, Top, Bottom, Left, Right };
enum class LayoutKind { Toolbar, Panel };

// Dock names as stored: toolbars sit in "TopDock" and its siblings, panels in the
// multi-docks "MultiDockLeft" and its siblings. Either name gives its side.
QString DockNameOf(LayoutKind kind, DockSide side);
DockSide DockSideOf(const QString& dockName);

// One toolbar's or panel's stored place.
struct TDockLayout {
    bool Visible = true;
    QString DockedTo;  // the dock's name; "+" when floating; empty when in no dock
    QString LastDock;
    int DockRow = 0;  // row within the dock, counted from the window's edge inward
    int DockPos = 0;  // offset along the row, in pixels
    int FloatLeft = 0;
    int FloatTop = 0;
    int FloatRightX = 0;  // toolbars only
    // Panels only: docked size, floating size and the size within a split row.
    int DPDockedWidth = 0;
    int DPDockedHeight = 0;
    int DPFloatingWidth = 0;
    int DPFloatingHeight = 0;
    int DPSplitWidth = 0;
    int DPSplitHeight = 0;

    bool Floating() const { return DockedTo == "+"; }
    // The side the item goes to when docked: its dock, else its last dock.
    DockSide Side() const;

    bool operator==(const TDockLayout&) const = default;
};

QString LayoutSection(const QString& prefix, const QString& name);

// The stored layout, or nothing when the section is missing or of another revision.
// Missing or unreadable keys keep the values of current.
std::optional<TDockLayout> ReadDockLayout(const IniFile& ini, const QString& prefix,
                                          const QString& name, const TDockLayout& current);
// Toolbars get FloatRightX, panels the DP sizes.
void WriteDockLayout(IniFile& ini, const QString& prefix, const QString& name, LayoutKind kind,
                     const TDockLayout& layout);

// A docked item as the window shows it: the rectangle in the window's coordinates.
struct TDockedRect {
    QRect rect;
    int row = 0;  // out
    int pos = 0;  // out
};

// Rows and offsets of the items docked on one side. Items whose rectangles start at
// the same place across the side share a row (the same top for the top and bottom
// docks, the same left for the left and right docks); rows are numbered in that
// coordinate's order, and an item's offset is where it starts along its row.
void AssignDockRows(DockSide side, QVector<TDockedRect>& items);

// How to put the items of one side back: rows in order; each row holds groups in
// order along it; a group is one place, its names share it as tabs.
struct TDockPlanEntry {
    QString name;
    TDockLayout layout;
};
using TDockGroup = QVector<TDockPlanEntry>;
using TDockRowPlan = QVector<TDockGroup>;
QVector<TDockRowPlan> PlanDockSide(const QVector<TDockPlanEntry>& entries);

}  // namespace pellmora
