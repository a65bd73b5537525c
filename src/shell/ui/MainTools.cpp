// The main window's tool windows: playlists, augments, the about box, the tips
// guide and the developer centre.
#include <QAbstractItemView>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/WsChildUnit.h"
#include "shell/ui/MainUnit.h"
#include "tools/ui/PlayListUnit.h"

namespace pellmora {

TfrmPlayList* TfrmMain::NewPlayListItemClick() {
    auto* list =
        new TfrmPlayList({ctx_.dm, ctx_.config, ctx_.prompter, ctx_.sourceDialogs, ctx_.volumes});
    ShowNewWindow("PlayList", list);
    return list;
}

void TfrmMain::SelectedToPlayListClick() {
    QModelIndexList rows = dataPanel_->ListView()->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList numbers;
    for (const QModelIndex& row : rows) numbers << row.data(TMainListModel::NumberRole).toString();
    NewPlayListItemClick()->AddRecords(numbers);
}

TAugmentCommands& TfrmMain::Augments() {
    if (!augments_)
        augments_ = std::make_unique<TAugmentCommands>(
            ctx_.config, ctx_.prompter, [this](QWidget* w) { ShowNewWindow("WorkSpace", w); });
    return *augments_;
}

void TfrmMain::FillAugmentsMenu() {
    if (auto* menu = findChild<QMenu*>("AugmentsMenu")) Augments().FillMenu(menu);
}

void TfrmMain::AugmentsBtnClick() {
    auto* menu = findChild<QMenu*>("AugmentsMenu");
    QAction* button = findChild<QAction*>("AugmentsBtn");
    QWidget* at = button ? ToolsToolbar->widgetForAction(button) : nullptr;
    if (menu) menu->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos());
}

}  // namespace pellmora
