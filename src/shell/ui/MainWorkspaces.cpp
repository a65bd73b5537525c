// The main window's stored look: appearance, workspaces, styles, the window list
// and the float bar.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include "app/IniUnit.h"
#include "browser/Appearance.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/FloatUnit.h"
#include "browser/ui/MainAppearance.h"
#include "browser/ui/WindowList.h"
#include "records/ui/RecordActions.h"
#include "shell/ui/MainUnit.h"

namespace pellmora {

// Builds the look manager with hooks back into the window, so that it can read and restore the
// window's own view state and refresh the list without reaching into the panels. It dereferences
// dataPanel_, MDIClient, WindowListToolbar and MenuBar, so those must exist by now.
void TfrmMain::CreateAppearance() {
    TAppearanceHooks hooks;
    hooks.capture = [this](TAppearance& a) { CaptureViewState(a); };
    hooks.apply = [this](const TAppearance& a) { ApplyViewState(a); };
    hooks.refreshList = [this] { dataPanel_->RefreshList(); };
    appearance_ = std::make_unique<TMainAppearance>(*this, ctx_.config, ctx_.prompter, hooks);
    appearance_->BuildWorkSpaceToolbar(WorkSpaceToolbar, findChild<QAction*>("SaveWorkspaceBtn"));
    appearance_->BuildStyleToolbar(StyleToolbar, findChild<QAction*>("XPStyleBtn"));
    // The workspace menu is filled anew each time it is about to open, so it lists the workspaces
    // as they are at that moment; with no such menu, nothing is connected.
    if (QMenu* menu = findChild<QMenu*>("WorkSpaceMenu"))
        connect(menu, &QMenu::aboutToShow, this,
                [this, menu] { appearance_->FillWorkspaceMenu(menu); });
    windowList_ =
        new TWindowList(*MDIClient, *WindowListToolbar, *MenuBar, findChild<QAction*>("AttachItem"),
                        findChild<QAction*>("DetachItem"));
    appearance_->SetWindowList(windowList_);
}

void TfrmMain::CreateFloatBar() {
    // A window without an icon gives the bar the style's standard disc-drive icon instead.
    const QIcon icon =
        windowIcon().isNull() ? style()->standardIcon(QStyle::SP_DriveCDIcon) : windowIcon();
    floatBar_ = std::make_unique<TfrmFloatBar>(ctx_.config, icon);
    floatBar_->PlaceAtStart();
    connect(floatBar_.get(), &TfrmFloatBar::restoreRequested, this, [this] { RestoreFromTray(); });
    // The normal close, so that closing to the tray applies.
    connect(floatBar_.get(), &TfrmFloatBar::exitRequested, this, [this] { close(); });
    // Files dropped on the bar are imported as drops on the list are.
    connect(floatBar_.get(), &TfrmFloatBar::filesDropped, this, [this](const QStringList& files) {
        // The dropped paths become file URLs in a MIME object on the stack, so that DropMime
        // handles them as it handles a drop on the list; the object lives only for this call.
        QList<QUrl> urls;
        for (const QString& f : files) urls << QUrl::fromLocalFile(f);
        QMimeData mime;
        mime.setUrls(urls);
        records_->DropMime(&mime);
    });
}

// The list panel writes its own part first; the action panel's page and tag list style, and the
// current search and filter, follow.
void TfrmMain::CaptureViewState(TAppearance& a) const {
    dataPanel_->CaptureViewState(a);
    a.ActionsActivePage = actionPanel_->CurrentPage();
    a.TagListStyle = actionPanel_->TagListStyle();
    a.Search = browser_.Search;
    a.Filter = browser_.Filter;
}

void TfrmMain::ApplyViewState(const TAppearance& a) {
    dataPanel_->ApplyViewState(a);
    // A page that does not exist is ignored.
    if (a.ActionsActivePage >= 0 && a.ActionsActivePage <= TActionPanel::SearchPage)
        actionPanel_->ShowPage(a.ActionsActivePage);
    actionPanel_->SetTagListStyle(a.TagListStyle);
    // The case-sensitivity option is not stored.
    const bool caseSensitive = browser_.Search.CaseSensitive;
    // The whole search is replaced, then the current case-sensitivity flag is put back over the
    // stored one.
    browser_.Search = a.Search;
    browser_.Search.CaseSensitive = caseSensitive;
    browser_.Filter = a.Filter;
}

}  // namespace pellmora
