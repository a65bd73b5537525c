/*
 * Moves toolbar and panel placements between INI sections and the window. A fixed table ties each
 * kind and side to a stored dock name. ReadDockLayout and WriteDockLayout carry a TDockLayout
 * through the section named by prefix plus item name. AssignDockRows turns the rectangles shown on
 * one side into row numbers and offsets. PlanDockSide turns stored rows and offsets back into
 * ordered rows of tab groups.
 */
#include "browser/DockLayout.h"

#include <algorithm>
#include <map>

#include "app/IniFile.h"
#include "browser/Appearance.h"

namespace pellmora {

namespace {

struct DockName {
    LayoutKind kind;
    DockSide side;
    const char* name;
};

// Each kind and side pair appears once, so DockNameOf finds at most one name. DockSideOf searches
// both kinds, so "topdock" and "MultiDockTop" both give Top.
constexpr DockName kDockNames[] = {
    {LayoutKind::Toolbar, DockSide::Top, "TopDock"},
    {LayoutKind::Toolbar, DockSide::Bottom, "BottomDock"},
    {LayoutKind::Toolbar, DockSide::Left, "LeftDock"},
    {LayoutKind::Toolbar, DockSide::Right, "RightDock"},
    {LayoutKind::Panel, DockSide::Top, "MultiDockTop"},
    {LayoutKind::Panel, DockSide::Bottom, "MultiDockBottom"},
    {LayoutKind::Panel, DockSide::Left, "MultiDockLeft"},
    {LayoutKind::Panel, DockSide::Right, "MultiDockRight"},
};

}  // namespace

QString DockNameOf(LayoutKind kind, DockSide side) {
    for (const DockName& d : kDockNames)
        if (d.kind == kind && d.side == side) return d.name;
    // DockSide::None, or any pair not in the table, gives an empty name.
    return QString();
}

DockSide DockSideOf(const QString& dockName) {
    for (const DockName& d : kDockNames)
        if (dockName.compare(d.name, Qt::CaseInsensitive) == 0) return d.side;
    return DockSide::None;
}

DockSide TDockLayout::Side() const {
    const DockSide s = DockSideOf(DockedTo);
    // A floating item's DockedTo is "+", which names no side, so it falls back to LastDock, as an
    // empty or unknown DockedTo does; None comes back only when neither names a dock.
    return s != DockSide::None ? s : DockSideOf(LastDock);
}

// The prefix and name are joined as they are: "WorkSpace_" and "Tools" give "WorkSpace_Tools".
QString LayoutSection(const QString& prefix, const QString& name) { return prefix + name; }

std::optional<TDockLayout> ReadDockLayout(const IniFile& ini, const QString& prefix,
                                          const QString& name, const TDockLayout& current) {
    const QString s = LayoutSection(prefix, name);
    // With the default of 0, a section without a Rev key fails this check just as one of another
    // revision does.
    if (IniReadInt(ini, s, "Rev", 0) != kLayoutRev) return std::nullopt;
    TDockLayout l = current;
    l.Visible = IniReadBool(ini, s, "Visible", l.Visible);
    // These two are replaced only when the key exists, so a stored empty value still clears them.
    if (ini.hasKey(s, "DockedTo")) l.DockedTo = ini.value(s, "DockedTo");
    if (ini.hasKey(s, "LastDock")) l.LastDock = ini.value(s, "LastDock");
    l.DockRow = IniReadInt(ini, s, "DockRow", l.DockRow);
    l.DockPos = IniReadInt(ini, s, "DockPos", l.DockPos);
    l.FloatLeft = IniReadInt(ini, s, "FloatLeft", l.FloatLeft);
    l.FloatTop = IniReadInt(ini, s, "FloatTop", l.FloatTop);
    l.FloatRightX = IniReadInt(ini, s, "FloatRightX", l.FloatRightX);
    const auto size = [&](const char* key, int& field) {
        // A negative or absurd size from a hand-edited file keeps the current one.
        const int v = IniReadInt(ini, s, key, field);
        // For example, -5 or 250000 leaves the field as it was, while 0 and 100000 are taken.
        if (v >= 0 && v <= 100000) field = v;
    };
    size("DPDockedWidth", l.DPDockedWidth);
    size("DPDockedHeight", l.DPDockedHeight);
    size("DPFloatingWidth", l.DPFloatingWidth);
    size("DPFloatingHeight", l.DPFloatingHeight);
    size("DPSplitWidth", l.DPSplitWidth);
    size("DPSplitHeight", l.DPSplitHeight);
    // A negative row read from the file becomes row 0; DockPos is left as read, even when
    // negative.
    if (l.DockRow < 0) l.DockRow = 0;
    return l;
}

void WriteDockLayout(IniFile& ini, const QString& prefix, const QString& name, LayoutKind kind,
                     const TDockLayout& l) {
    const QString s = LayoutSection(prefix, name);
    IniWriteInt(ini, s, "Rev", kLayoutRev);
    IniWriteBool(ini, s, "Visible", l.Visible);
    ini.setValue(s, "DockedTo", l.DockedTo);
    ini.setValue(s, "LastDock", l.LastDock);
    IniWriteInt(ini, s, "DockRow", l.DockRow);
    IniWriteInt(ini, s, "DockPos", l.DockPos);
    IniWriteInt(ini, s, "FloatLeft", l.FloatLeft);
    IniWriteInt(ini, s, "FloatTop", l.FloatTop);
    // A toolbar section never gets the DP sizes, and a panel section never gets FloatRightX, so
    // reading a panel keeps current's FloatRightX.
    if (kind == LayoutKind::Toolbar) {
        IniWriteInt(ini, s, "FloatRightX", l.FloatRightX);
        return;
    }
    IniWriteInt(ini, s, "DPDockedWidth", l.DPDockedWidth);
    IniWriteInt(ini, s, "DPDockedHeight", l.DPDockedHeight);
    IniWriteInt(ini, s, "DPFloatingWidth", l.DPFloatingWidth);
    IniWriteInt(ini, s, "DPFloatingHeight", l.DPFloatingHeight);
    IniWriteInt(ini, s, "DPSplitWidth", l.DPSplitWidth);
    IniWriteInt(ini, s, "DPSplitHeight", l.DPSplitHeight);
}

void AssignDockRows(DockSide side, QVector<TDockedRect>& items) {
    // On the left and right docks, rows stack horizontally, so an item's row comes from its left
    // edge and its offset from its top; on the top and bottom docks it is the other way round.
    const bool across = side == DockSide::Left || side == DockSide::Right;
    const auto rowKey = [&](const QRect& r) { return across ? r.left() : r.top(); };
    const auto posKey = [&](const QRect& r) { return across ? r.top() : r.left(); };
    // The map keeps the distinct row coordinates in ascending order, so numbering them as iterated
    // gives row 0 to the smallest one.
    std::map<int, int> rows;
    int origin = 0;
    bool first = true;
    for (const TDockedRect& it : items) {
        rows[rowKey(it.rect)] = 0;
        // The origin is the smallest start over all items, not per row. Items at (x 10, y 0), (x
        // 120, y 0) and (x 5, y 30) on the top dock get rows 0, 0, 1 and offsets 5, 115, 0.
        origin = first ? posKey(it.rect) : std::min(origin, posKey(it.rect));
        first = false;
    }
    int n = 0;
    for (auto& [key, row] : rows) row = n++;
    for (TDockedRect& it : items) {
        it.row = rows[rowKey(it.rect)];
        it.pos = posKey(it.rect) - origin;
    }
}

QVector<TDockRowPlan> PlanDockSide(const QVector<TDockPlanEntry>& entries) {
    QVector<TDockPlanEntry> sorted = entries;
    // The stable sort keeps input order among entries with the same row and offset, and that order
    // becomes their tab order within a group.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TDockPlanEntry& a, const TDockPlanEntry& b) {
                         if (a.layout.DockRow != b.layout.DockRow)
                             return a.layout.DockRow < b.layout.DockRow;
                         return a.layout.DockPos < b.layout.DockPos;
                     });
    QVector<TDockRowPlan> plan;
    int lastRow = 0;
    int lastPos = 0;
    for (const TDockPlanEntry& e : sorted) {
        // Plan rows are consecutive, so stored rows 0 and 3 become plan rows 0 and 1. Entries (row
        // 0, pos 0, A), (0, 0, B), (0, 50, C), (1, 0, D) give [[A, B], [C]] and [[D]].
        const bool newRow = plan.isEmpty() || e.layout.DockRow != lastRow;
        if (newRow) plan.append(TDockRowPlan{});
        TDockRowPlan& row = plan.last();
        if (newRow || e.layout.DockPos != lastPos)
            row.append(TDockGroup{e});
        else
            row.last().append(e);
        lastRow = e.layout.DockRow;
        lastPos = e.layout.DockPos;
    }
    return plan;
}

}  // namespace pellmora
