/*
 * Lays out a toolbar's items in rows that wrap, instead of in QToolBar's own layout. actionEvent
 * makes one widget for each added action and keeps the action and widget pairs in items_, in the
 * toolbar's action order. arrange() walks the visible items and starts a new row when the next
 * item would pass the given width. It either places the widgets or only measures the height.
 * sizeHint, minimumSizeHint and resizeEvent all measure through arrange at the current width, so
 * the height asked of the parent follows the number of rows.
 */
#include "browser/ui/WrapToolBar.h"

#include <QActionEvent>
#include <QFrame>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

namespace pellmora {

namespace {

// Gap between items in a row and between rows; kMargin is the free edge on every side.
constexpr int kSpacing = 2;
constexpr int kMargin = 1;

}  // namespace

TWrapToolBar::TWrapToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    setMovable(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Linear search. A separator has a frame widget in items_, but callers get null for it.
QWidget* TWrapToolBar::ItemFor(QAction* action) const {
    for (const Item& i : items_)
        if (i.action == action) return i.action->isSeparator() ? nullptr : i.widget;
    return nullptr;
}

// The items are kept here, not in the toolbar's own layout, which would put whatever
// does not fit behind its overflow button.
void TWrapToolBar::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    switch (event->type()) {
        case QEvent::ActionAdded: {
            QWidget* w = nullptr;
            if (auto* wa = qobject_cast<QWidgetAction*>(action)) {
                // The widget action may hand back no widget; the check below then keeps no item
                // for it.
                w = wa->requestWidget(this);
            } else if (action->isSeparator()) {
                auto* line = new QFrame(this);
                line->setFrameShape(QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                w = line;
            } else {
                auto* b = new QToolButton(this);
                b->setAutoRaise(true);
                b->setFocusPolicy(Qt::NoFocus);
                b->setIconSize(iconSize());
                b->setToolButtonStyle(toolButtonStyle());
                b->setDefaultAction(action);
                // Keeps each button in step when the toolbar's icon size or button style changes
                // later.
                connect(this, &QToolBar::iconSizeChanged, b, &QToolButton::setIconSize);
                connect(this, &QToolBar::toolButtonStyleChanged, b,
                        &QToolButton::setToolButtonStyle);
                w = b;
            }
            if (!w) break;
            // Position is the end unless before() names a kept action; for items [A, B] with
            // before() = B, at = 1 and the new item goes between them.
            int at = int(items_.size());
            for (int i = 0; i < items_.size(); ++i)
                if (items_[i].action == event->before()) at = i;
            items_.insert(at, {action, w});
            break;
        }
        case QEvent::ActionRemoved:
            for (int i = 0; i < items_.size(); ++i) {
                if (items_[i].action != action) continue;
                // Widgets made by a QWidgetAction go back to it; the buttons and lines made here
                // are deleted later by the event loop.
                if (auto* wa = qobject_cast<QWidgetAction*>(action))
                    wa->releaseWidget(items_[i].widget);
                else
                    items_[i].widget->deleteLater();
                items_.removeAt(i);
                break;
            }
            break;
        default:
            break;
    }
    // The parent layout must ask again: one more or one fewer item can change the number of rows.
    updateGeometry();
    arrange(width(), true);
}

// Pointers into items_, valid only until items_ next changes.
QList<const TWrapToolBar::Item*> TWrapToolBar::shown() const {
    QList<const Item*> out;
    for (const Item& i : items_)
        if (i.action->isVisible()) out << &i;
    return out;
}

int TWrapToolBar::arrange(int width, bool place) const {
    // Rows first, so that the buttons of one row can share its height.
    struct Row {
        QList<const Item*> items;
        int height = 0;
    };
    QList<Row> rows(1);
    int x = kMargin;
    for (const Item* i : shown()) {
        const int w = widthOf(*i);
        // A row's first item never wraps (x is still kMargin), so an item wider than width gets a
        // row of its own. At width 100 with items 40 wide: 1+40+1 fits, 43+40+1 = 84 fits, 85+40+1
        // = 126 starts row two.
        if (x > kMargin && x + w + kMargin > width) {
            rows.append(Row{});
            x = kMargin;
        }
        rows.last().items << i;
        // Every item of a row is stretched to the row's tallest size hint.
        rows.last().height = std::max(rows.last().height, i->widget->sizeHint().height());
        x += w + kSpacing;
    }
    int y = kMargin;
    for (const Row& row : rows) {
        x = kMargin;
        for (const Item* i : row.items) {
            if (place) i->widget->setGeometry(x, y, widthOf(*i), row.height);
            x += widthOf(*i) + kSpacing;
        }
        y += row.height + kSpacing;
    }
    // Hidden actions' widgets are hidden here; arrange never gave them a place.
    if (place)
        for (const Item& i : items_) i.widget->setVisible(i.action->isVisible());
    // For two rows 24 high: y = 1+26+26 = 53, and 53-2+1 = 52 = 1+24+2+24+1. With no items the
    // result is 2.
    return y - kSpacing + kMargin;
}

int TWrapToolBar::widthOf(const Item& item) const {
    // A separator takes the style's separator width, not the frame's own size hint.
    return item.action->isSeparator() ? style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent)
                                      : item.widget->sizeHint().width();
}

QSize TWrapToolBar::sizeHint() const {
    int w = kMargin;
    // Width of all shown items in one row.
    for (const Item* i : shown()) w += widthOf(*i) + kSpacing;
    return {w - kSpacing + kMargin, arrange(width(), false)};
}

QSize TWrapToolBar::minimumSizeHint() const {
    int w = 0;
    // The widest single item plus margins, so each row can hold at least one item.
    for (const Item* i : shown()) w = std::max(w, widthOf(*i));
    return {w + 2 * kMargin, arrange(width(), false)};
}

void TWrapToolBar::resizeEvent(QResizeEvent* event) {
    QToolBar::resizeEvent(event);
    arrange(width(), true);
    // A row more or less: the panel's layout asks again for the height. The toolbar's
    // own layout knows nothing of the rows, so the height goes by the size hint.
    if (arrange(width(), false) != height()) updateGeometry();
}

}  // namespace pellmora
