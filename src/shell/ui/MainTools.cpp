// The main window's tool windows: playlists, augments, the about box, the tips
// guide and the developer centre.
#include <QAbstractItemView>
#include <QCursor>
#include <QItemSelectionModel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRandomGenerator>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/DevCenter.h"
#include "app/Guide.h"
#include "app/IniUnit.h"
#include "app/ui/DevCenterUnit.h"
#include "app/ui/GuideUnit.h"
#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/WsChildUnit.h"
#include "shell/ui/MainUnit.h"
#include "tools/ui/PlayListUnit.h"

namespace pellmora {

// Every call opens another play list window, even when one is already open, and returns it so that
// the caller can fill it.
TfrmPlayList* TfrmMain::NewPlayListItemClick() {
    auto* list =
        new TfrmPlayList({ctx_.dm, ctx_.config, ctx_.prompter, ctx_.sourceDialogs, ctx_.volumes});
    ShowNewWindow("PlayList", list);
    return list;
}

void TfrmMain::SelectedToPlayListClick() {
    QModelIndexList rows = dataPanel_->ListView()->selectionModel()->selectedRows();
    // Sorting by row gives list order instead of the order of selection; with no selection, a new
    // empty play list still opens.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList numbers;
    for (const QModelIndex& row : rows) numbers << row.data(TMainListModel::NumberRole).toString();
    NewPlayListItemClick()->AddRecords(numbers);
}

TAugmentCommands& TfrmMain::Augments() {
    // Made on first use and kept for the window's life; the windows it opens become "WorkSpace"
    // sub-windows.
    if (!augments_)
        augments_ = std::make_unique<TAugmentCommands>(
            ctx_.config, ctx_.prompter, [this](QWidget* w) { ShowNewWindow("WorkSpace", w); });
    return *augments_;
}

void TfrmMain::FillAugmentsMenu() {
    // Does nothing when there is no Augments menu.
    if (auto* menu = findChild<QMenu*>("AugmentsMenu")) Augments().FillMenu(menu);
}

void TfrmMain::AugmentsBtnClick() {
    auto* menu = findChild<QMenu*>("AugmentsMenu");
    QAction* button = findChild<QAction*>("AugmentsBtn");
    QWidget* at = button ? ToolsToolbar->widgetForAction(button) : nullptr;
    // The menu opens below the toolbar button; when the action or its widget is not found, it
    // opens at the cursor. Without a menu, nothing happens.
    if (menu) menu->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos());
}

void TfrmMain::AboutItemClick() {
    TfrmAbout dlg(ctx_.config, ctx_.prompter, DesktopLinks, this);
    dlg.exec();
}

void TfrmMain::HomepageItemClick() { DesktopLinks.openUrl(QUrl(ctx_.config.HomeSite)); }

TfrmDevCenter* TfrmMain::OpenDevCenter(bool download) {
    // Uses the configured paths when there are any; otherwise it falls back to the portable layout
    // under the program folder.
    const AppPaths paths = ctx_.paths ? *ctx_.paths : AppPaths::portable(ctx_.programDir);
    bool made = false;
    QMdiSubWindow* w = ShowSingleWindow("DevCenter", [&] {
        made = true;
        return new TfrmDevCenter(
            ctx_.config, ctx_.prompter,
            TDevCenterFiles(paths.dataDir() + "DevCenter", paths.resourceDir() + "DevCenter"),
            DesktopLinks, download);
    });
    auto* centre = qobject_cast<TfrmDevCenter*>(w->widget());
    // A newly made centre got the download flag in its constructor; an existing one must be told
    // to check for updates.
    if (!made && download) centre->CheckUpdates();
    return centre;
}

void TfrmMain::DevCenterItemClick() { OpenDevCenter(false); }

void TfrmMain::CheckUpdatesItemClick() { OpenDevCenter(true); }

void TfrmMain::ShowGuide() {
    const AppPaths paths = ctx_.paths ? *ctx_.paths : AppPaths::portable(ctx_.programDir);
    // A new guide window opens on each call, showing a tip picked with a random number.
    const QString tip = PickTip(ReadTips(TipsFileCandidates(paths)), ctx_.config.HomeSite,
                                QRandomGenerator::global()->generate());
    auto* guide = new TfrmGuide(ctx_.config, tip, this);
    guide->show();
}

}  // namespace pellmora
