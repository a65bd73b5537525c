/*
 * Creates one TRecordActions and wires it into the main window. Its callbacks reach back into the
 * window to refresh and show the list. A shared TFolderScanCommands serves folder imports and
 * alias checks, and the record editor gets its parent and its category and folder sources from
 * here. Menu items, toolbar buttons, link labels and pop-up entries are found by object name or by
 * caption and bound to the record handlers, and any that are not found are skipped. The pop-up
 * then follows the list selection, drops onto the list are accepted, and the new object is
 * returned.
 */
#include "records/ui/RecordActionsInstall.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <memory>

#include "browser/ui/MainUnit.h"
#include "ingest/ui/FolderScanCommands.h"
#include "records/ui/QtRecordEditor.h"
#include "records/ui/RecordActions.h"
#include "shell/AppCore.h"

namespace pellmora {

namespace {

// Returns the first action whose caption matches exactly, case included, or null when none does;
// the toolbar and pop-up entries below are found by their captions with it.
QAction* byText(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions)
        if (a->text() == text) return a;
    return nullptr;
}

// A null action is ignored, so a control the window lacks costs nothing. Every slot on triggered
// is dropped before the handler is connected, so a click runs only the record handler, and the
// action is enabled whatever state it had.
void hook(QAction* a, TRecordActions* r, void (TRecordActions::*handler)()) {
    if (!a) return;
    // What the window connected before (a plain selection call) gives way.
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    QObject::connect(a, &QAction::triggered, r, handler);
    a->setEnabled(true);
}

}  // namespace

TRecordActions* InstallRecordActions(TfrmMain& w, TAppContext& ctx, QtRecordEditor& editor) {
    auto* r = new TRecordActions(ctx, w.MainListView, w.ListModel(), &w);
    // These lambdas capture the window by reference, so they are valid only while the window
    // lives.
    r->RefreshList = [&w] { w.RefreshList(); };
    r->ShowLastImported = [&w] { w.ShowLastImported(); };
    r->Categories = [&w] { return w.Browser().AllCategories; };
    // Dropped folders and the "Import..." dialog's folder and alias choices.
    auto scans = std::make_shared<TFolderScanCommands>(
        *w.MDIClient, ctx.dm, ctx.config, ctx.prompter, ctx.volumes, [&w] { w.ShowLastImported(); },
        &w);
    // Both lambdas hold copies of the shared_ptr, so the scan commands live as long as either
    // callback; OpenFolderScan is true only when ImportFolderContent returns a non-null result.
    r->OpenFolderScan = [scans](const QString& folder) {
        return scans->ImportFolderContent(folder) != nullptr;
    };
    r->CheckAliases = [scans] { scans->CheckAliases(); };
    editor.Parent = &w;
    editor.CategoryList = r->Categories;
    // Read through r at call time, so the editor sees the last import folder as it is when it
    // asks, not as it was at install.
    editor.LastImportFolder = [r] { return r->Commands.LastImportFolder; };

    hook(w.findChild<QAction*>("ImportFileItem"), r, &TRecordActions::ImportFileClick);
    hook(w.findChild<QAction*>("OpenItem"), r, &TRecordActions::OpenClick);
    hook(w.findChild<QAction*>("GSpotItem"), r, &TRecordActions::CodecInfoClick);
    // The operations menu is filled here, before the pop-up's Operations entry gets it as a
    // submenu below.
    r->FillOperationsMenu(w.OperationsMenu);
    // The standard toolbar's button already triggers "Open in default player".
    if (QAction* execute = byText(w.StdToolbar->actions(), "Execute")) execute->setEnabled(true);

    // Toolbar buttons are matched by caption, so a changed caption makes the match fail without
    // notice.
    const QList<QAction*> tools = w.DataBaseToolbar->actions();
    if (QAction* add = byText(tools, "Add...")) {
        add->setToolTip("Add blank/file/folder");
        hook(add, r, &TRecordActions::AddClick);
    }
    hook(byText(tools, "Edit..."), r, &TRecordActions::EditClick);
    hook(byText(tools, "Delete"), r, &TRecordActions::DeleteClick);

    const struct {
        const char* link;
        void (TRecordActions::*handler)();
    } links[] = {{"Add file to database", &TRecordActions::ImportFileClick},
                 {"Open in associated player", &TRecordActions::OpenClick},
                 {"GSpot Codec Information", &TRecordActions::CodecInfoClick}};
    // Link labels only gain a connection: nothing is disconnected from linkActivated, and a
    // missing label is skipped.
    for (const auto& l : links)
        if (auto* label = w.findChild<QLabel*>(l.link)) {
            label->setEnabled(true);
            QObject::connect(label, &QLabel::linkActivated, r, l.handler);
        }

    QMenu* popup = w.ListPopup;
    const struct {
        const char* name;
        void (TRecordActions::*handler)();
    } items[] = {{"PopupOpenItem", &TRecordActions::OpenClick},
                 {"PopupRenameItem", &TRecordActions::RenameClick},
                 {"PopupEditItem", &TRecordActions::EditClick},
                 {"PopupDeleteItem", &TRecordActions::DeleteClick},
                 {"PopupCopyItem", &TRecordActions::CopyTitlesClick},
                 {"PopupSelectAllItem", &TRecordActions::SelectAllClick},
                 {"PopupInvertItem", &TRecordActions::InvertClick}};
    for (const auto& i : items) {
        QAction* a = popup->findChild<QAction*>(i.name);
        if (!a) continue;
        hook(a, r, i.handler);
        // A widget-context shortcut fires only for a widget the action was added to, hence
        // addAction on the list view as well as keeping the action in the pop-up.
        if (!a->shortcut().isEmpty()) {
            // The list's keys work while the list has the focus.
            a->setShortcutContext(Qt::WidgetShortcut);
            w.MainListView->addAction(a);
        }
    }
    const struct {
        const char* text;
        const char* name;
        QMenu* menu;
    } submenus[] = {{"Set rating", "PopupRatingItem", r->RatingMenu},
                    {"Set genre", "PopupGenreItem", r->GenreMenu},
                    {"Set category", "PopupCategoryItem", r->CategoryMenu},
                    {"Operations", "PopupOperationsItem", w.OperationsMenu}};
    // Submenu entries are found by caption and then given an object name, so later lookups by name
    // find them; the rating entry also gets a named separator inserted just before it.
    for (const auto& s : submenus)
        if (QAction* a = byText(popup->actions(), s.text)) {
            a->setObjectName(s.name);
            a->setMenu(s.menu);
            a->setEnabled(true);
            if (s.menu == r->RatingMenu) {
                QAction* separator = new QAction(popup);
                separator->setSeparator(true);
                separator->setObjectName("PopupRatingSeparator");
                popup->insertAction(a, separator);
            }
        }

    // Enables the pop-up entries and the Operations menu only while the list has a selection.
    const auto follow = [&w, popup] {
        const bool selected = w.MainListView->selectionModel()->hasSelection();
        UpdateListPopup(popup, selected);
        w.OperationsMenu->menuAction()->setEnabled(selected);
    };
    // It runs before each showing of the pop-up, on each selection change, and once now, so the
    // first state matches. With r as the context object, both connections end when r is destroyed.
    QObject::connect(popup, &QMenu::aboutToShow, r, follow);
    QObject::connect(w.MainListView->selectionModel(), &QItemSelectionModel::selectionChanged, r,
                     follow);
    follow();

    // DragDrop mode on the view, together with AcceptFileDrops on its viewport, lets files be
    // dropped onto the list.
    w.MainListView->setDragDropMode(QAbstractItemView::DragDrop);
    r->AcceptFileDrops(w.MainListView->viewport());
    return r;
}

}  // namespace pellmora
