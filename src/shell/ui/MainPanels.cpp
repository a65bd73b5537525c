// The main window's panels that follow the list: description, preview and tags.
#include <QAbstractItemView>
#include <QAction>
#include <QDockWidget>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/IniUnit.h"
#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/PreviewSelection.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/DescriptionPanel.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/MainAppearance.h"
#include "browser/ui/PreviewPanel.h"
#include "browser/ui/PreviewView.h"
#include "browser/ui/TagListView.h"
#include "browser/ui/TagMenus.h"
#include "browser/ui/TagPanel.h"
#include "browser/ui/VideoArea.h"
#include "browser/ui/WindowLayout.h"
#include "net/ui/RecordUnit.h"
#include "reports/ui/InfoSheetUnit.h"
#include "shell/ui/MainUnit.h"

namespace pellmora {

namespace {

// A tag dragged from the tag panel onto a row of the list is attached to that row.
// Other drops pass on untouched.
class TTagDropFilter : public QObject {
public:
    TTagDropFilter(QAbstractItemView* list, TTagMenus* menus)
        : QObject(list), list_(list), menus_(menus) {
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasFormat(kTagMimeType)) return false;
        const QModelIndex row = list_->indexAt(drop->position().toPoint());
        if (t == QEvent::DragEnter) {
            // Accepted on entry, so that the moves over rows follow.
            drop->acceptProposedAction();
        } else if (t == QEvent::DragMove) {
            if (row.isValid())
                drop->acceptProposedAction();
            else
                drop->ignore();
        } else {
            const QString number =
                row.isValid() ? row.data(TMainListModel::NumberRole).toString() : QString();
            if (menus_->DropSelectedTag(number))
                drop->acceptProposedAction();
            else
                drop->ignore();
        }
        return true;
    }

private:
    QAbstractItemView* list_;
    TTagMenus* menus_;
};

}  // namespace

void TfrmMain::WirePanels() {
    QAbstractItemView* list = dataPanel_->ListView();
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SelectedRecordChanged(); });
    connect(dataPanel_, &TDataBasePanel::refreshed, this, [this] { SelectedRecordRefreshed(); });

    // Description: cleared whenever the panel shows or hides.
    connect(DockableDiscPanel, &QDockWidget::visibilityChanged, this, [this] {
        descriptionPanel_->Tree()->clear();
        shownRecord_.clear();
    });

    // Preview.
    TPreviewView* view = previewPanel_->View();
    connect(view, &TPreviewView::captionChanged, DockableViewPanel, &QWidget::setWindowTitle);
    connect(view, &TPreviewView::showRequested, this, [this] { ShowPreviewPanel(); });
    // Shown from the View menu (or its key): room for a picture, as the other ways give.
    connect(DockableViewPanel->toggleViewAction(), &QAction::triggered, this, [this](bool on) {
        if (on) QTimer::singleShot(0, this, [this] { GivePreviewRoom(); });
    });
    QAction* const followers[] = {view->PauseAction(), view->StopAction(), view->FullScreenAction(),
                                  view->DesktopAction()};
    connect(DockableViewPanel, &QDockWidget::visibilityChanged, this, [this, followers] {
        const bool hidden = DockableViewPanel->isHidden();  // not merely tabbed away
        if (hidden) ctx_.player.ClearGraph();
        // Only Play works while the panel is hidden: it shows the panel.
        for (QAction* a : followers) a->setEnabled(!hidden);
        shownRecord_.clear();
        // Shown: it plays the current record, not only the next one chosen.
        if (!hidden) FollowPreview(dataPanel_->SelectedRecordNumber());
    });
    // The keys work anywhere in the window, not only inside the panel.
    addAction(view->PlayAction());
    for (QAction* a : followers) addAction(a), a->setEnabled(false);
    connect(view->PlayAction(), &QAction::triggered, this, [this] { PlayKey(); });

    // Tags.
    TTagPanel* tags = actionPanel_->TagPanel();
    tags->SetViewStyle(ctx_.config.TagListStyle);
    connect(tags, &TTagPanel::ticksChanged, this, [this](const QStringList& names) {
        browser_.TickedTags = names;
        dataPanel_->RefreshList();
    });
    // The tags were read anew: the next refresh runs without a tag filter.
    connect(tags, &TTagPanel::reloaded, this, [this] { browser_.TickedTags.clear(); });

    tagMenus_ = new TTagMenus(ctx_.dm, *tags->View(), this);
    tagMenus_->SelectedNumbers = [this] {
        QStringList numbers;
        for (const QModelIndex& i : dataPanel_->ListView()->selectionModel()->selectedRows())
            numbers << i.data(TMainListModel::NumberRole).toString();
        return numbers;
    };
    tagMenus_->Attach(findChild<QMenu*>("PopupTagsMenu"), findChild<QMenu*>("PopupAttachTagMenu"),
                      findChild<QMenu*>("PopupRemoveTagMenu"));
    connect(dataPanel_->Popup(), &QMenu::aboutToShow, this, [this] {
        tagMenus_->UpdateVisibility(
            int(dataPanel_->ListView()->selectionModel()->selectedRows().size()));
    });
    // Attaching and detaching change known rows: the change log names them.
    connect(tagMenus_, &TTagMenus::refreshRequested, this,
            [this] { dataPanel_->FollowCatalogue(); });
    new TTagDropFilter(list, tagMenus_);
}

void TfrmMain::UnwirePanels() {
    for (QObject* sender :
         {static_cast<QObject*>(DockableDiscPanel), static_cast<QObject*>(DockableViewPanel),
          static_cast<QObject*>(dataPanel_->ListView()->selectionModel()),
          static_cast<QObject*>(dataPanel_)})
        sender->disconnect(this);
}

void TfrmMain::SelectedRecordChanged() {
    if (!dataPanel_->Updating()) FollowInfoSheets();
    const QString number = dataPanel_->SelectedRecordNumber();
    if (number.isEmpty()) {
        if (DockableDiscPanel->isVisible()) descriptionPanel_->Tree()->clear();
        if (DockableViewPanel->isVisible()) ctx_.player.Forget();
        shownRecord_.clear();
        return;
    }
    // Rows the refresh selects again are not the user's choice; neither is a
    // change that leaves the same record current.
    if (dataPanel_->Updating() || number == shownRecord_) return;
    shownRecord_ = number;
    if (DockableDiscPanel->isVisible()) descriptionPanel_->Tree()->ShowDescription(number);
    if (DockableViewPanel->isVisible())
        PreviewSelectedRecord(ctx_.dm, ctx_.player, ctx_.config, number);
}

void TfrmMain::FollowInfoSheets() {
    for (QMdiSubWindow* w : MDIClient->subWindowList()) {
        if (auto* sheet = qobject_cast<TfrmInfoSheet*>(w->widget())) sheet->FollowSelection();
        if (auto* record = qobject_cast<TfrmRecord*>(w->widget())) record->FollowSelection();
    }
}

void TfrmMain::SelectedRecordRefreshed() {
    const QString number = dataPanel_->SelectedRecordNumber();
    if (number.isEmpty()) {
        // The record the panels showed has left the list (deleted, or filtered out).
        if (DockableDiscPanel->isVisible()) descriptionPanel_->Tree()->clear();
        if (!shownRecord_.isEmpty() && DockableViewPanel->isVisible()) ctx_.player.Forget();
        shownRecord_.clear();
        return;
    }
    // An edit, rename or tag changes what the description says; a move, the file.
    shownRecord_ = number;
    if (DockableDiscPanel->isVisible()) descriptionPanel_->Tree()->ShowDescription(number);
    if (DockableViewPanel->isVisible()) FollowPreview(number);
}

void TfrmMain::FollowPreview(const QString& number) {
    if (number.isEmpty() || dataPanel_->Updating()) return;
    // A file that plays or waits for its start is not started again.
    const QString path = PreviewPathOf(ctx_.dm, number);
    const bool loaded =
        ctx_.player.GraphState() != gsNoMedia || ctx_.player.StartTimer().isActive();
    if (!path.isEmpty() && path == ctx_.player.PendingFile() && loaded) return;
    PreviewSelectedRecord(ctx_.dm, ctx_.player, ctx_.config, number);
}

void TfrmMain::ShowPreviewPanel() {
    if (!DockableViewPanel->isHidden()) return;
    DockableViewPanel->show();
    // Once the dock has its place in the window.
    QTimer::singleShot(0, this, [this] { GivePreviewRoom(); });
}

void TfrmMain::GivePreviewRoom() {
    // A picture of at least this width, in 16:9, with the controls around it.
    constexpr int kPictureWidth = 384;
    QDockWidget* preview = DockableViewPanel;
    QWidget* video = previewPanel_->View()->VideoArea();
    if (preview->isHidden() || preview->isFloating() || !video || !preview->isAncestorOf(video))
        return;
    TWindowLayout& layout = appearance_->Layout();
    if (video->width() < kPictureWidth)
        layout.ResizeDocks(
            {{{preview}, {preview->width() + kPictureWidth - video->width()}, Qt::Horizontal}});
    const int missing = video->width() * 9 / 16 - video->height();
    if (missing <= 0) return;
    // The tallest panel of its column gives up the height.
    QList<QDockWidget*> column{preview};
    QList<int> heights{preview->height() + missing};
    int tallest = -1;
    for (QDockWidget* d : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (d == preview || d->isHidden() || d->isFloating() ||
            dockWidgetArea(d) != dockWidgetArea(preview) || d->x() >= preview->geometry().right() ||
            preview->x() >= d->geometry().right())
            continue;
        if (tallest < 0 || d->height() > heights[tallest]) tallest = int(column.size());
        column << d;
        heights << d->height();
    }
    if (tallest > 0) heights[tallest] -= missing;
    layout.ResizeDocks({{column, heights, Qt::Vertical}});
}

void TfrmMain::PlayKey() {
    // Play has already run; with the panel hidden there was nothing to play yet.
    if (!DockableViewPanel->isHidden()) return;
    ShowPreviewPanel();
    const QString number = dataPanel_->SelectedRecordNumber();
    const QString path = number.isEmpty() ? QString() : PreviewPathOf(ctx_.dm, number);
    if (path.isEmpty()) return;
    shownRecord_ = number;
    ctx_.player.SetPendingFile(path);
    ctx_.player.Play();
}

void TfrmMain::PreviewItemClick() {
    ShowPreviewPanel();
    PreviewRecord(ctx_.dm, ctx_.player, ctx_.config, dataPanel_->SelectedRecordNumber());
}

void TfrmMain::PreviewFile(const QString& path) {
    ShowPreviewPanel();
    ctx_.player.PreviewFile(path, 0, ctx_.config.PreviewAutoPlay);
}

void TfrmMain::MakeRoomForChild(QMdiSubWindow* child) {
    // Before the window is laid out its area says nothing; the next activation asks again.
    if (!child || !isVisible() || child->property("pellmoraRoomMade").toBool()) return;
    child->setProperty("pellmoraRoomMade", true);
    connect(child, &QObject::destroyed, this, [this](QObject* gone) {
        QTimer::singleShot(0, this, [this, gone] { GiveDockRoomBack(gone); });
    });
    // The panels at the sides (above and below) give way until the area between them is
    // kChildRoom, each in proportion to its size; a panel gets no smaller than it can be.
    // The child's own frame comes on top of the room for its contents.
    // A toolbar wider than that gets its width: no command may wait in its overflow.
    const QWidget* contents = child->widget();
    const QSize frame = contents ? child->size() - contents->size() : QSize();
    QSize room = kChildRoom;
    if (contents)
        for (const QToolBar* bar : contents->findChildren<QToolBar*>())
            if (!bar->isHidden())
                room.setWidth(std::max(room.width(),
                                       bar->sizeHint().width() + contents->width() - bar->width()));
    const auto giveWay = [this, frame, room](Qt::Orientation o) {
        const bool across = o == Qt::Horizontal;
        const int need =
            (across ? room.width() + std::max(0, frame.width()) - MDIClient->width()
                    : room.height() + std::max(0, frame.height()) - MDIClient->height());
        if (need <= 0) return;
        const Qt::DockWidgetAreas sides = across ? Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea
                                                 : Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea;
        TDockSizes sizes{{}, {}, o};
        Qt::DockWidgetAreas taken;
        int total = 0;
        for (QDockWidget* d : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const Qt::DockWidgetArea area = dockWidgetArea(d);
            // Panels stacked on one side share its extent: one of them stands for the side.
            if (d->isHidden() || d->isFloating() || !(sides & area) || (taken & area)) continue;
            taken |= area;
            sizes.docks << d;
            sizes.sizes << (across ? d->width() : d->height());
            total += sizes.sizes.last();
        }
        if (total <= 0) return;
        if (!roomGiven_.contains(o)) roomGiven_.insert(o, {sizes, {}});
        for (int& size : sizes.sizes) size = std::max(1, size - (need * size + total - 1) / total);
        appearance_->Layout().ResizeDocks({sizes});
        // What the panels came to once laid out: given back only while the user leaves them so.
        QTimer::singleShot(0, this, [this, o, docks = sizes.docks] {
            if (!roomGiven_.contains(o)) return;
            QList<int>& now = roomGiven_[o].second;
            now.clear();
            for (QDockWidget* d : docks) now << (o == Qt::Horizontal ? d->width() : d->height());
        });
    };
    giveWay(Qt::Horizontal);
    giveWay(Qt::Vertical);
}

void TfrmMain::GiveDockRoomBack(const QObject* gone) {
    // The area may still list the window that went.
    for (const QMdiSubWindow* w : MDIClient->subWindowList())
        if (w != gone) return;
    const auto given = std::exchange(roomGiven_, {});
    for (auto it = given.begin(); it != given.end(); ++it) {
        const TDockSizes& before = it.value().first;
        bool untouched = true;
        for (int i = 0; i < before.docks.size(); ++i) {
            QDockWidget* d = before.docks[i];
            const int size = it.key() == Qt::Horizontal ? d->width() : d->height();
            // A pixel or two moves as Qt shares out rounding; a user's drag moves more.
            untouched = untouched && !d->isHidden() && !d->isFloating() &&
                        i < it.value().second.size() && std::abs(size - it.value().second[i]) <= 2;
        }
        if (untouched) appearance_->Layout().ResizeDocks({before});
    }
}

}  // namespace pellmora
