// The main window's tool windows: playlists, augments, the about box, the tips
// guide and the developer centre.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <algorithm>

#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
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

}  // namespace pellmora
