// The main window's panels that follow the list: description, preview and tags.
#include <QAbstractItemView>
#include <QAction>
#include <QDockWidget>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include "app/IniUnit.h"
#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/PreviewSelection.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/DescriptionPanel.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/MainUnit.h"
#include "browser/ui/PreviewPanel.h"
#include "browser/ui/PreviewView.h"
#include "browser/ui/TagListView.h"
#include "browser/ui/TagMenus.h"
#include "browser/ui/TagPanel.h"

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

    // Description: cleared whenever the panel shows or hides.
    connect(DockableDiscPanel, &QDockWidget::visibilityChanged, this, [this] {
        descriptionPanel_->Tree()->clear();
        shownRecord_.clear();
    });

    // Preview.
    TPreviewView* view = previewPanel_->View();
    connect(view, &TPreviewView::captionChanged, DockableViewPanel, &QWidget::setWindowTitle);
    connect(view, &TPreviewView::showRequested, DockableViewPanel, &QWidget::show);
    QAction* const followers[] = {view->PauseAction(), view->StopAction(), view->FullScreenAction(),
                                  view->DesktopAction()};
    connect(DockableViewPanel, &QDockWidget::visibilityChanged, this, [this, followers] {
        const bool hidden = DockableViewPanel->isHidden();  // not merely tabbed away
        if (hidden) ctx_.player.ClearGraph();
        // Only Play works while the panel is hidden: it shows the panel.
        for (QAction* a : followers) a->setEnabled(!hidden);
        shownRecord_.clear();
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
        RefreshList();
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
    connect(tagMenus_, &TTagMenus::refreshRequested, this, [this] { RefreshList(); });
    new TTagDropFilter(list, tagMenus_);
}

void TfrmMain::UnwirePanels() {
    for (QObject* sender :
         {static_cast<QObject*>(DockableDiscPanel), static_cast<QObject*>(DockableViewPanel),
          static_cast<QObject*>(dataPanel_->ListView()->selectionModel())})
        sender->disconnect(this);
}

void TfrmMain::SelectedRecordChanged() {
    const QString number = SelectedRecordNumber();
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

void TfrmMain::PlayKey() {
    // Play has already run; with the panel hidden there was nothing to play yet.
    if (!DockableViewPanel->isHidden()) return;
    DockableViewPanel->show();
    const QString number = SelectedRecordNumber();
    const QString path = number.isEmpty() ? QString() : PreviewPathOf(ctx_.dm, number);
    if (path.isEmpty()) return;
    shownRecord_ = number;
    ctx_.player.SetPendingFile(path);
    ctx_.player.Play();
}

void TfrmMain::PreviewItemClick() {
    DockableViewPanel->show();
    PreviewRecord(ctx_.dm, ctx_.player, ctx_.config, SelectedRecordNumber());
}

void TfrmMain::PreviewFile(const QString& path) {
    DockableViewPanel->show();
    ctx_.player.PreviewFile(path, 0, ctx_.config.PreviewAutoPlay);
}

}  // namespace pellmora
