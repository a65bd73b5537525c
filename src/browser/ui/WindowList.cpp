/*
 * Keeps one checkable button per MDI child window in two strips: one in the list toolbar, and one
 * at the end of the menu bar, between two separators and behind Detach. SetShown and SetAttached
 * decide whether the toolbar or the menu part is visible. Children appearing or disappearing are
 * seen through an event filter on the MDI viewport, which queues a Rebuild, while activation
 * changes rebuild at once. The Window menu's arrangements act directly on the MDI area.
 */
#include "browser/ui/WindowList.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace pellmora {

// Parented to the list toolbar, so it is destroyed along with it.
TWindowList::TWindowList(QMdiArea& mdi, QToolBar& listToolbar, QToolBar& menuBar, QAction* attach,
                         QAction* detach)
    : QObject(&listToolbar),
      mdi_(mdi),
      listToolbar_(listToolbar),
      menuBar_(menuBar),
      attach_(attach),
      detach_(detach) {
    showItem_ = new QAction("Window list", this);
    showItem_->setObjectName("WindowListItem");
    showItem_->setCheckable(true);
    showItem_->setChecked(true);
    connect(showItem_, &QAction::triggered, this, [this](bool on) { SetShown(on); });

    // Only actions made here are connected to SetAttached; given ones are wired by their owner.
    if (!attach_) {
        attach_ = listToolbar_.addAction("Attach");
        attach_->setObjectName("AttachItem");
        connect(attach_, &QAction::triggered, this, [this] { SetAttached(true); });
    }
    attach_->setToolTip("Attach to menu");
    toolbarStrip_ = makeStrip();
    listToolbar_.addWidget(toolbarStrip_);

    detachSep1_ = menuBar_.addSeparator();
    if (detach_) {
        menuBar_.addAction(detach_);  // moved behind its separator
    } else {
        detach_ = menuBar_.addAction("Detach");
        detach_->setObjectName("DetachItem");
        connect(detach_, &QAction::triggered, this, [this] { SetAttached(false); });
    }
    detach_->setToolTip("Detach from menu");
    detachSep2_ = menuBar_.addSeparator();
    menuStrip_ = makeStrip();
    menuStripAction_ = menuBar_.addWidget(menuStrip_);
    // The menu part stays hidden until SetShown puts the list into the menu.
    for (QAction* a : {detachSep1_, detach_, detachSep2_, menuStripAction_}) a->setVisible(false);

    // The viewport receives ChildAdded and ChildRemoved as child windows come and go.
    mdi_.viewport()->installEventFilter(this);
    connect(&mdi_, &QMdiArea::subWindowActivated, this, [this] { Rebuild(); });
}

QWidget* TWindowList::makeStrip() {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    return strip;
}

void TWindowList::fill(QWidget* strip) {
    QLayout* row = strip->layout();
    // Every old button is deleted before the current windows are listed again.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QMdiSubWindow* w : mdi_.subWindowList()) {
        auto* b = new QToolButton(strip);
        b->setText(w->windowTitle());
        b->setCheckable(true);
        b->setChecked(w == mdi_.activeSubWindow());
        b->setAutoRaise(true);
        // The click handler may outlive its window, so a closed window makes the click do nothing.
        QPointer<QMdiSubWindow> target(w);
        connect(b, &QToolButton::clicked, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            mdi_.setActiveSubWindow(target);
            // Rebuilds so the checked button follows the newly active window.
            Rebuild();
        });
        row->addWidget(b);
    }
}

void TWindowList::Rebuild() {
    // Clearing the flag lets the next child event queue another rebuild; both strips are filled,
    // whichever one is shown.
    rebuildQueued_ = false;
    fill(toolbarStrip_);
    fill(menuStrip_);
}

void TWindowList::Shutdown() {
    mdi_.viewport()->removeEventFilter(this);
    disconnect(&mdi_, nullptr, this, nullptr);
}

int TWindowList::ButtonCount() const {
    // Counts the items of the strip currently in use.
    return (attached_ ? menuStrip_ : toolbarStrip_)->layout()->count();
}

bool TWindowList::eventFilter(QObject* watched, QEvent* event) {
    // The flag merges many child events within one pass of the event loop into a single queued
    // rebuild; events are never consumed.
    if (watched == mdi_.viewport() &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) &&
        !rebuildQueued_) {
        // A window being added or closed is not complete yet.
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] { Rebuild(); });
    }
    return false;
}

void TWindowList::SetShown(bool shown) {
    shown_ = shown;
    menuStripAction_->setVisible(false);
    // Shown and attached: the toolbar is hidden and the menu part shown. Not shown: both are
    // hidden.
    const bool inMenu = shown && attached_;
    listToolbar_.setEnabled(shown && !inMenu);
    listToolbar_.setVisible(shown && !inMenu);
    for (QAction* a : {detachSep1_, detach_, detachSep2_}) a->setVisible(inMenu);
    menuStripAction_->setVisible(inMenu);
    showItem_->setChecked(shown);
    Rebuild();
}

void TWindowList::SetAttached(bool attached) {
    attached_ = attached;
    SetShown(shown_);
}

void TWindowList::InitialShow() { SetShown(!listToolbar_.isHidden() || attached_); }

void TWindowList::CycleWindows() { mdi_.activateNextSubWindow(); }
void TWindowList::CascadeWindows() { mdi_.cascadeSubWindows(); }
void TWindowList::ArrangeWindows() { mdi_.tileSubWindows(); }

// Integer division leaves the remainder unused; 3 windows in a 400-pixel viewport get 133 pixels
// each, leaving 1 pixel at the bottom. An empty list does nothing.
void TWindowList::TileHorizontally() {
    const QList<QMdiSubWindow*> wins = mdi_.subWindowList();
    const int h = wins.isEmpty() ? 0 : mdi_.viewport()->height() / int(wins.size());
    for (int i = 0; i < wins.size(); ++i)
        wins[i]->setGeometry(0, i * h, mdi_.viewport()->width(), h);
}

void TWindowList::TileVertically() {
    const QList<QMdiSubWindow*> wins = mdi_.subWindowList();
    const int w = wins.isEmpty() ? 0 : mdi_.viewport()->width() / int(wins.size());
    for (int i = 0; i < wins.size(); ++i)
        wins[i]->setGeometry(i * w, 0, w, mdi_.viewport()->height());
}

void TWindowList::MinimizeAllWindows() {
    for (QMdiSubWindow* w : mdi_.subWindowList()) w->showMinimized();
}

}  // namespace pellmora
