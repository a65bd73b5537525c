/*
 * Captures and restores where a main window's named toolbars and dock panels stand, along with the
 * window's own geometry. captureAll first walks each side and collects the shown docked items,
 * which AssignDockRows numbers into rows and positions. It then fills in floating and hidden items
 * and toolbars that live inside panels. Save writes that map, while Load reads the stored
 * sections, adds the current places of unread items on the sides it touches, and rebuilds those
 * sides through loadToolbars and loadPanels. Panel sizes pass through ResizeDocks, which applies
 * them at once or hands them to a PendingSizes filter that waits for the window's first showing.
 */
#include "browser/ui/WindowLayout.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "app/IniFile.h"
#include "browser/Placement.h"
#include "browser/ui/WorkAreas.h"

namespace pellmora {

namespace {

// Sides are captured and loaded in this order, and the reverse lookups scan it, so an area outside
// these four maps to DockSide::None.
constexpr DockSide kSides[] = {DockSide::Top, DockSide::Bottom, DockSide::Left, DockSide::Right};

// Where an item stood when it was last laid out; a hidden item has no live geometry.
constexpr char kRowProp[] = "pellmoraDockRow";
// Row and position are kept as dynamic properties on the widget itself, so they survive while the
// item is hidden or floating.
constexpr char kPosProp[] = "pellmoraDockPos";
// A panel's floating size, set by loadPanels while the panel is docked, so captureAll can still
// report it.
constexpr char kFloatSizeProp[] = "pellmoraFloatSize";

// Read back by placeHidden when the item is later hidden or floating.
void remember(QWidget* w, int row, int pos) {
    w->setProperty(kRowProp, row);
    w->setProperty(kPosProp, pos);
}

// A hidden item keeps the place it was given last, else it goes after the others.
void placeHidden(QWidget* w, TDockLayout& l, int lastRow, int endPos) {
    // The property only exists once remember has run for this widget.
    if (w->property(kRowProp).isValid()) {
        l.DockRow = w->property(kRowProp).toInt();
        l.DockPos = w->property(kPosProp).toInt();
    } else {
        // The caller passes the highest row on the side and one past the highest position; items
        // at (0,0), (0,1) and (1,0) give row 1, position 2.
        l.DockRow = lastRow;
        l.DockPos = endPos;
    }
}

// loadPanels finds any PendingSizes still waiting by this object name and deletes it.
constexpr char kPendingName[] = "pellmoraPendingDockSizes";

using SizeOp = TDockSizes;

// The size of a dock's place: of the tab shown when the dock is one of several tabs.
int extent(const QMainWindow& window, QDockWidget* d, Qt::Orientation o) {
    // The tab whose centre lies inside the window's rect counts as the shown one; if no other tab
    // qualifies, d itself is measured.
    const QDockWidget* shown = d;
    for (QDockWidget* tab : window.tabifiedDockWidgets(d))
        if (window.rect().contains(tab->geometry().center())) shown = tab;
    return o == Qt::Horizontal ? shown->width() : shown->height();
}

// Takes the ops by value, so the pruning below never changes the caller's lists; PendingSizes can
// therefore reapply its own copy each time.
void applySizes(QMainWindow& window, QList<SizeOp> ops) {
    // Walks backwards so removeAt does not shift entries not yet visited; docks and sizes are
    // removed in pairs and stay aligned.
    for (SizeOp& op : ops)
        for (int i = int(op.docks.size()) - 1; i >= 0; --i)
            if (op.sizes[i] <= 0 || op.docks[i]->isHidden())
                op.docks.removeAt(i), op.sizes.removeAt(i);
    for (const SizeOp& op : ops) {
        // The layout is activated after each op, so the next op and the measuring below see the
        // laid-out result.
        if (!op.docks.isEmpty()) window.resizeDocks(op.docks, op.sizes, op.orientation);
        if (window.layout()) window.layout()->activate();
    }
    // Tab bars and title bars take their share: correct by what is left over, a few
    // times, as Qt shares out rounding among the neighbours.
    for (SizeOp& op : ops) {
        // Each round adds the shortfall to what was asked; wanting 300 and getting 290 asks 310
        // next, and the loop stops early once every dock measures right. max keeps every request
        // at least 1.
        QList<int> asked = op.sizes;
        for (int round = 0; round < 4 && !op.docks.isEmpty(); ++round) {
            bool off = false;
            for (int i = 0; i < op.docks.size(); ++i) {
                const int diff = op.sizes[i] - extent(window, op.docks[i], op.orientation);
                off = off || diff != 0;
                asked[i] = std::max(1, asked[i] + diff);
            }
            if (!off) break;
            window.resizeDocks(op.docks, asked, op.orientation);
            if (window.layout()) window.layout()->activate();
        }
    }
}

// Dock sizes are relative to a laid-out window: before its first showing they wait.
// The window manager may still maximise or place the window just after it shows,
// so the sizes are given again after each size change of the first second.
class PendingSizes : public QObject {
public:
    // Parented to the window, so it is destroyed with the window even if it never gets to delete
    // itself.
    PendingSizes(QMainWindow& window, QList<SizeOp> ops)
        : QObject(&window), window_(window), ops_(std::move(ops)) {
        setObjectName(kPendingName);
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed only on the window, but any other object is ignored all the
        // same.
        if (watched != &window_) return false;
        // Only the first Show starts the wait; a single-shot timer removes the filter and deletes
        // this object one second later.
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            queueApply();
            QTimer::singleShot(1000, this, [this] {
                window_.removeEventFilter(this);
                deleteLater();
            });
        } else if (event->type() == QEvent::Resize && shown_) {
            // Resizes before the first showing are ignored, because shown_ is still false then.
            queueApply();
        }
        // Never consumes an event, so the window still handles its own Show and Resize.
        return false;
    }

private:
    // Several resizes within one pass of the event loop lead to a single applySizes, run once
    // control returns to the loop; the timer is bound to this object, so it does not fire after
    // deletion.
    void queueApply() {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            applySizes(window_, ops_);
        });
    }

    QMainWindow& window_;
    QList<SizeOp> ops_;
    bool shown_ = false;
    bool queued_ = false;
};

}  // namespace

// The two name lists fix which items are handled and the order in which they are captured, saved
// and loaded.
TWindowLayout::TWindowLayout(QMainWindow& window, QStringList toolbars, QStringList panels)
    : window_(window), toolbars_(std::move(toolbars)), panels_(std::move(panels)) {}

// DockSide::None, or any other value, gives NoDockWidgetArea.
Qt::DockWidgetArea TWindowLayout::DockAreaOf(DockSide side) {
    switch (side) {
        case DockSide::Top:
            return Qt::TopDockWidgetArea;
        case DockSide::Bottom:
            return Qt::BottomDockWidgetArea;
        case DockSide::Left:
            return Qt::LeftDockWidgetArea;
        case DockSide::Right:
            return Qt::RightDockWidgetArea;
        default:
            return Qt::NoDockWidgetArea;
    }
}

Qt::ToolBarArea TWindowLayout::ToolBarAreaOf(DockSide side) {
    switch (side) {
        case DockSide::Top:
            return Qt::TopToolBarArea;
        case DockSide::Bottom:
            return Qt::BottomToolBarArea;
        case DockSide::Left:
            return Qt::LeftToolBarArea;
        case DockSide::Right:
            return Qt::RightToolBarArea;
        default:
            return Qt::NoToolBarArea;
    }
}

// Found by scanning kSides; NoDockWidgetArea and any combined area give DockSide::None.
DockSide TWindowLayout::SideOfDockArea(Qt::DockWidgetArea area) {
    for (DockSide s : kSides)
        if (DockAreaOf(s) == area) return s;
    return DockSide::None;
}

DockSide TWindowLayout::SideOfToolBarArea(Qt::ToolBarArea area) {
    for (DockSide s : kSides)
        if (ToolBarAreaOf(s) == area) return s;
    return DockSide::None;
}

// Searches all descendants, so toolbars inside panels are found too; panels are looked up among
// direct children only.
QToolBar* TWindowLayout::toolbar(const QString& name) const {
    return window_.findChild<QToolBar*>(name);
}

QDockWidget* TWindowLayout::panel(const QString& name) const {
    return window_.findChild<QDockWidget*>(name, Qt::FindDirectChildrenOnly);
}

// Toolbars inside a panel fail the parent test and are never moved by Load.
bool TWindowLayout::isWindowToolbar(QToolBar* t) const {
    return t->parentWidget() == &window_ && window_.toolBarArea(t) != Qt::NoToolBarArea;
}

// Works in two passes: per side, the shown docked items get rows and positions; then every named
// item gets visibility, floating geometry, a place when hidden or floating, and panel sizes.
QHash<QString, TDockLayout> TWindowLayout::captureAll() const {
    QHash<QString, TDockLayout> out;
    QHash<QString, QSize> tabSize;  // tabs share the size of the one shown

    for (DockSide side : kSides) {
        // Rows from the toolbars shown on this side.
        QVector<QToolBar*> shown;
        QVector<TDockedRect> rects;
        for (const QString& name : toolbars_) {
            QToolBar* t = toolbar(name);
            // Floating and hidden toolbars are left to the second pass.
            if (!t || !isWindowToolbar(t) || t->isFloating() || t->isHidden()) continue;
            if (SideOfToolBarArea(window_.toolBarArea(t)) != side) continue;
            shown << t;
            rects << TDockedRect{t->geometry()};
        }
        // Fills in the row and position of each rect, which are then read back by index.
        AssignDockRows(side, rects);
        for (int i = 0; i < shown.size(); ++i) {
            TDockLayout l;
            l.DockedTo = l.LastDock = DockNameOf(LayoutKind::Toolbar, side);
            l.DockRow = rects[i].row;
            l.DockPos = rects[i].pos;
            // Remembered so that, if the toolbar is hidden later, it keeps this place.
            remember(shown[i], l.DockRow, l.DockPos);
            out.insert(shown[i]->objectName(), l);
        }

        // Panels: a group of tabs counts once, where its shown tab stands.
        QVector<QList<QDockWidget*>> groups;
        rects.clear();
        for (const QString& name : panels_) {
            QDockWidget* d = panel(name);
            // Only visible docked panels take part in the row numbering.
            if (!d || d->isFloating() || d->isHidden()) continue;
            if (SideOfDockArea(window_.dockWidgetArea(d)) != side) continue;
            bool grouped = false;
            for (const auto& g : groups) grouped = grouped || g.contains(d);
            // A panel already collected as another's tab is skipped, so each tab group counts
            // once.
            if (grouped) continue;
            QList<QDockWidget*> group{d};
            for (QDockWidget* other : window_.tabifiedDockWidgets(d))
                if (!other->isHidden() && panels_.contains(other->objectName())) group << other;
            // Falls back to the first panel's geometry when no tab's centre lies inside the
            // window.
            QRect r = d->geometry();
            for (QDockWidget* g : group)
                if (window_.rect().contains(g->geometry().center())) r = g->geometry();
            groups << group;
            rects << TDockedRect{r};
        }
        AssignDockRows(side, rects);
        for (int i = 0; i < groups.size(); ++i) {
            for (QDockWidget* d : groups[i]) {
                // Only real tab groups record a shared size; every tab in the group also gets the
                // group's row and position.
                if (groups[i].size() > 1) tabSize.insert(d->objectName(), rects[i].rect.size());
                TDockLayout l;
                l.DockedTo = l.LastDock = DockNameOf(LayoutKind::Panel, side);
                l.DockRow = rects[i].row;
                l.DockPos = rects[i].pos;
                remember(d, l.DockRow, l.DockPos);
                out.insert(d->objectName(), l);
            }
        }
    }

    // The rest: floating, hidden, and toolbars inside panels.
    const auto lastOf = [&](LayoutKind kind, DockSide side, int* row, int* pos) {
        *row = 0;
        *pos = 0;
        // lastOf gives the highest row and one past the highest position among items already
        // docked on that side, or 0 and 0 when there are none.
        const QString dock = DockNameOf(kind, side);
        for (const TDockLayout& l : out)
            if (l.DockedTo == dock) {
                *row = std::max(*row, l.DockRow);
                *pos = std::max(*pos, l.DockPos + 1);
            }
    };
    for (const QString& name : toolbars_) {
        QToolBar* t = toolbar(name);
        if (!t) continue;
        // Shown docked toolbars already have an entry from the first pass; any other toolbar gets
        // a new default one here.
        TDockLayout& l = out[name];
        l.Visible = !t->isHidden();
        // For a toolbar inside a panel, DockedTo names the nearest dock widget above it, or is
        // empty if there is none; nothing else is filled in.
        if (!isWindowToolbar(t)) {
            QWidget* host = t->parentWidget();
            while (host && !qobject_cast<QDockWidget*>(host)) host = host->parentWidget();
            l.DockedTo = l.LastDock = host ? host->objectName() : QString();
            continue;
        }
        const DockSide side = SideOfToolBarArea(window_.toolBarArea(t));
        l.LastDock = DockNameOf(LayoutKind::Toolbar, side);
        if (t->isFloating()) {
            // A DockedTo of "+" marks a floating item, and LastDock still names the side it would
            // dock to.
            l.DockedTo = "+";
            l.FloatLeft = t->x();
            l.FloatTop = t->y();
            l.FloatRightX = t->x() + t->width();
        } else {
            l.DockedTo = l.LastDock;
        }
        // Floating or hidden toolbars get their remembered place, or the end of their side, so
        // they dock back there on load.
        if (t->isFloating() || t->isHidden()) {
            int row, pos;
            lastOf(LayoutKind::Toolbar, side, &row, &pos);
            placeHidden(t, l, row, pos);
        }
    }
    for (const QString& name : panels_) {
        QDockWidget* d = panel(name);
        if (!d) continue;
        TDockLayout& l = out[name];
        l.Visible = !d->isHidden();
        const DockSide side = SideOfDockArea(window_.dockWidgetArea(d));
        l.LastDock = DockNameOf(LayoutKind::Panel, side);
        // Starts from the floating size remembered while docked; the live size replaces it while
        // the panel floats.
        QSize floating = d->property(kFloatSizeProp).toSize();
        if (d->isFloating()) {
            l.DockedTo = "+";
            l.FloatLeft = d->geometry().x();
            l.FloatTop = d->geometry().y();
            floating = d->size();
        } else {
            l.DockedTo = l.LastDock;
        }
        if (d->isFloating() || d->isHidden()) {
            int row, pos;
            lastOf(LayoutKind::Panel, side, &row, &pos);
            placeHidden(d, l, row, pos);
        }
        // A tabbed panel takes the size of its group's shown tab; a floating panel reports its own
        // current size here.
        const QSize docked = tabSize.value(name, d->size());
        // A panel with no floating size stored or live uses its docked size.
        if (!floating.isValid()) floating = docked;
        l.DPDockedWidth = l.DPSplitWidth = docked.width();
        l.DPDockedHeight = l.DPSplitHeight = docked.height();
        l.DPFloatingWidth = floating.width();
        l.DPFloatingHeight = floating.height();
    }
    return out;
}

// The whole map is built on each call; an unknown name gives a default TDockLayout.
TDockLayout TWindowLayout::Capture(const QString& name) const { return captureAll().value(name); }

// Names whose widget does not exist are absent from the map and are skipped.
void TWindowLayout::Save(IniFile& ini, const QString& prefix) const {
    const QHash<QString, TDockLayout> all = captureAll();
    for (const QString& name : toolbars_)
        if (all.contains(name)) WriteDockLayout(ini, prefix, name, LayoutKind::Toolbar, all[name]);
    for (const QString& name : panels_)
        if (all.contains(name)) WriteDockLayout(ini, prefix, name, LayoutKind::Panel, all[name]);
}

void TWindowLayout::Load(const IniFile& ini, const QString& prefix) {
    // The current layout of each item is handed to ReadDockLayout alongside its section; names
    // with no readable section are left out.
    const QHash<QString, TDockLayout> current = captureAll();
    QHash<QString, TDockLayout> toolbars, panels;
    for (const QString& name : toolbars_) {
        QToolBar* t = toolbar(name);
        // Only window toolbars are read; toolbars inside panels keep their place.
        if (!t || !isWindowToolbar(t)) continue;
        if (const auto l = ReadDockLayout(ini, prefix, name, current.value(name)))
            toolbars.insert(name, *l);
    }
    for (const QString& name : panels_) {
        if (!panel(name)) continue;
        if (const auto l = ReadDockLayout(ini, prefix, name, current.value(name)))
            panels.insert(name, *l);
    }
    // Items without a readable section keep their place among the others of their side;
    // a side with nothing read is left alone, and so are their sizes.
    QSet<DockSide> toolbarSides, panelSides;
    // These are the sides on which at least one item was read; only those sides get rebuilt.
    for (const TDockLayout& l : toolbars) toolbarSides.insert(l.Side());
    for (const TDockLayout& l : panels) panelSides.insert(l.Side());
    const auto keep = [&](const QString& name) {
        TDockLayout l = current.value(name);
        // The current place is kept, but the sizes are zeroed, so applySizes drops these docks and
        // leaves their present size alone.
        l.DPDockedWidth = l.DPDockedHeight = l.DPSplitWidth = l.DPSplitHeight = 0;
        return l;
    };
    // A docked item with no section, on a side that is being rebuilt, is added with its current
    // place so the side keeps it in order. Floating items are not added.
    for (const QString& name : toolbars_) {
        QToolBar* t = toolbar(name);
        if (t && isWindowToolbar(t) && !toolbars.contains(name) && !t->isFloating() &&
            toolbarSides.contains(current.value(name).Side()))
            toolbars.insert(name, keep(name));
    }
    for (const QString& name : panels_)
        if (panel(name) && !panels.contains(name) && !panel(name)->isFloating() &&
            panelSides.contains(current.value(name).Side()))
            panels.insert(name, keep(name));
    loadToolbars(toolbars);
    loadPanels(panels);
}

// Groups the read toolbars by side; with no stored side, the current area is used, then Top.
void TWindowLayout::loadToolbars(const QHash<QString, TDockLayout>& read) {
    QHash<DockSide, QVector<TDockPlanEntry>> bySide;
    for (const QString& name : toolbars_) {
        if (!read.contains(name)) continue;
        TDockLayout l = read[name];
        DockSide side = l.Side();
        if (side == DockSide::None) side = SideOfToolBarArea(window_.toolBarArea(toolbar(name)));
        if (side == DockSide::None) side = DockSide::Top;
        bySide[side].append({name, l});
    }
    for (DockSide side : kSides) {
        if (!bySide.contains(side)) continue;
        const QVector<TDockRowPlan> plan = PlanDockSide(bySide[side]);
        for (const TDockRowPlan& row : plan)
            for (const TDockGroup& group : row)
                for (const TDockPlanEntry& e : group) window_.removeToolBar(toolbar(e.name));
        const Qt::ToolBarArea area = ToolBarAreaOf(side);
        bool first = true;
        for (const TDockRowPlan& row : plan) {
            // A break goes before every row except the first, starting a new line of toolbars.
            if (!first) window_.addToolBarBreak(area);
            first = false;
            for (const TDockGroup& group : row) {
                for (const TDockPlanEntry& e : group) {
                    QToolBar* t = toolbar(e.name);
                    window_.addToolBar(area, t);
                    // Qt offers no way to float a toolbar by hand: it docks at its side.
                    t->setVisible(e.layout.Visible);
                    // The stored row and position are kept, so a hide after loading keeps this
                    // place.
                    remember(t, e.layout.DockRow, e.layout.DockPos);
                }
            }
        }
    }
}

// Groups the read panels by side; with no stored side, the current area is used, then Left.
void TWindowLayout::loadPanels(const QHash<QString, TDockLayout>& read) {
    QHash<DockSide, QVector<TDockPlanEntry>> bySide;
    for (const QString& name : panels_) {
        if (!read.contains(name)) continue;
        const TDockLayout& l = read[name];
        DockSide side = l.Side();
        if (side == DockSide::None) side = SideOfDockArea(window_.dockWidgetArea(panel(name)));
        if (side == DockSide::None) side = DockSide::Left;
        bySide[side].append({name, l});
    }
    QList<QPair<QDockWidget*, TDockLayout>> floating;
    QList<SizeOp> ops;
    for (DockSide side : kSides) {
        if (!bySide.contains(side)) continue;
        // Hidden panels stay out of the splits (Qt sizes a split with a hidden part
        // wrongly); they wait at the end of their side, keeping their stored place.
        QVector<TDockPlanEntry> shown, hidden;
        for (const TDockPlanEntry& e : bySide[side]) (e.layout.Visible ? shown : hidden) << e;
        const QVector<TDockRowPlan> plan = PlanDockSide(shown);
        // Every panel on the side, shown or hidden, is docked and removed first; stored floating
        // ones are floated again at the end.
        for (const TDockPlanEntry& e : bySide[side]) {
            QDockWidget* d = panel(e.name);
            d->setFloating(false);
            window_.removeDockWidget(d);
        }
        const Qt::DockWidgetArea area = DockAreaOf(side);
        const bool columns = side == DockSide::Left || side == DockSide::Right;
        // Rows lie side by side across the dock; places follow each other along a row.
        const Qt::Orientation across = columns ? Qt::Horizontal : Qt::Vertical;
        const Qt::Orientation along = columns ? Qt::Vertical : Qt::Horizontal;
        // Collects two kinds of size op: the row heads across the dock with their row sizes, and
        // the places along each row.
        QList<QDockWidget*> rowFirsts;
        QList<int> rowSizes;
        QList<QPair<QList<QDockWidget*>, QList<int>>> splits;
        for (const TDockRowPlan& row : plan) {
            QDockWidget* prev = nullptr;
            QList<QDockWidget*> places;
            QList<int> placeSizes;
            for (const TDockGroup& group : row) {
                QDockWidget* head = panel(group.first().name);
                // The first group of a row opens a new row across the dock, and later groups split
                // off the previous one along it; on the Left side, rows are columns placed side by
                // side, with groups stacked down each column.
                if (!prev)
                    window_.addDockWidget(area, head, across);
                else
                    window_.splitDockWidget(prev, head, along);
                prev = head;
                const TDockLayout& l = group.first().layout;
                places << head;
                // Each place's size along the row comes from its group's first entry.
                placeSizes << (columns ? l.DPSplitHeight : l.DPSplitWidth);
            }
            const TDockLayout& l = row.first().first().layout;
            rowFirsts << places.first();
            // The row's size across the dock comes from the row's first entry only.
            rowSizes << (columns ? l.DPDockedWidth : l.DPDockedHeight);
            splits.append({places, placeSizes});
            for (const TDockGroup& group : row)
                for (const TDockPlanEntry& e : group) {
                    QDockWidget* d = panel(e.name);
                    d->setVisible(e.layout.Visible);
                    remember(d, e.layout.DockRow, e.layout.DockPos);
                    if (e.layout.DPFloatingWidth > 0 && e.layout.DPFloatingHeight > 0)
                        d->setProperty(kFloatSizeProp,
                                       QSize(e.layout.DPFloatingWidth, e.layout.DPFloatingHeight));
                    // Floating is applied after every side is built and sized.
                    if (e.layout.Floating()) floating.append({d, e.layout});
                }
        }
        for (const TDockPlanEntry& e : hidden) {
            QDockWidget* d = panel(e.name);
            // Hidden panels go to the end of the area and take no part in splits or size ops.
            window_.addDockWidget(DockAreaOf(side), d);
            d->hide();
            remember(d, e.layout.DockRow, e.layout.DockPos);
            if (e.layout.Floating()) floating.append({d, e.layout});
        }
        // Tabs last: a split next to a tabbed place would only add another tab.
        for (const TDockRowPlan& row : plan)
            for (const TDockGroup& group : row)
                for (int i = 1; i < group.size(); ++i)
                    window_.tabifyDockWidget(panel(group.first().name), panel(group[i].name));
        // One op per side across the rows, plus one op along each row that holds more than one
        // place.
        ops.append({rowFirsts, rowSizes, across});
        for (const auto& [places, sizes] : splits)
            if (places.size() > 1) ops.append({places, sizes, along});
    }
    // A newer layout wins over sizes still waiting for the first showing.
    for (QObject* p : window_.findChildren<QObject*>(kPendingName, Qt::FindDirectChildrenOnly))
        delete p;
    ResizeDocks(ops);
    // Each floating panel is floated and then given its stored rect; a stored size of 0 or less
    // falls back to the panel's current width or height.
    for (const auto& [d, l] : floating) {
        d->setFloating(true);
        const QSize size(l.DPFloatingWidth > 0 ? l.DPFloatingWidth : d->width(),
                         l.DPFloatingHeight > 0 ? l.DPFloatingHeight : d->height());
        d->setGeometry(
            PlaceFrameWindow(TStoredRect(l.FloatLeft, l.FloatTop, size.width(), size.height()),
                             d->minimumSizeHint(), workAreas(), primaryWorkArea()));
    }
}

// While the window is hidden, a new PendingSizes, owned by the window, holds the sizes until the
// first showing.
void TWindowLayout::ResizeDocks(const QList<TDockSizes>& sizes) {
    if (window_.isVisible())
        applySizes(window_, sizes);
    else
        new PendingSizes(window_, sizes);
}

TWindowPlacement TWindowLayout::CapturePlacement() const {
    TWindowPlacement p;
    // Maximised, minimised and full-screen windows report their normal geometry instead of their
    // live one.
    const bool normal = !(window_.isMaximized() || window_.isMinimized() || window_.isFullScreen());
    const QRect r = normal ? window_.geometry() : window_.normalGeometry();
    p.Left = r.x();
    p.Top = r.y();
    p.ClientWidth = r.width();
    p.ClientHeight = r.height();
    // A full-screen window is stored as Normal, with its normal geometry.
    p.WindowState = window_.isMinimized()   ? TWindowPlacement::Minimized
                    : window_.isMaximized() ? TWindowPlacement::Maximized
                                            : TWindowPlacement::Normal;
    return p;
}

void TWindowLayout::ApplyPlacement(const TWindowPlacement& p) {
    // Only these three state flags are cleared, and any others are kept, so the geometry below is
    // set on a normal window before any stored state is applied again.
    window_.setWindowState(window_.windowState() &
                           ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    window_.setGeometry(PlaceFrameWindow(TStoredRect(p.Left, p.Top, p.ClientWidth, p.ClientHeight),
                                         window_.minimumSize(), workAreas(), primaryWorkArea()));
    if (p.WindowState == TWindowPlacement::Maximized)
        window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
    else if (p.WindowState == TWindowPlacement::Minimized)
        window_.setWindowState(window_.windowState() | Qt::WindowMinimized);
}

}  // namespace pellmora
