// The DataBase and action panels of the main window: the list, its toolbar,
// navigator and filter bar, and the search page.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "browser/MainListModel.h"
#include "browser/ui/FDateUnit.h"
#include "browser/ui/MainUnit.h"
#include "maintenance/ui/SelCategUnit.h"
#include "shell/AppCore.h"

namespace pellmora {

// Builds the data dock's contents: the DataBase toolbar, navigator, hidden filter bar, list view
// with its model, and status label, then the list's context menu and every signal connection.
// DockableDataPanel must exist before this runs, and RefreshList, UpdateStatus and eventFilter use
// the pointers made here, so this must come first.
void TfrmMain::CreateDataPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);

    DataBaseToolbar = new QToolBar("DataBase");
    // The objectName is what lookups by name match, so it must stay as it is.
    DataBaseToolbar->setObjectName("DataBaseToolbar");
    BackItem = DataBaseToolbar->addAction("Back");
    BackItem->setToolTip("Go back");
    ForwardItem = DataBaseToolbar->addAction("Forward");
    ForwardItem->setToolTip("Go forward");
    // A split button: clicking its main part triggers ShowAllBtn, while its arrow opens the scope
    // menu. Each scope item first stores the chosen scope and then runs the same show-all.
    auto* showAll = new QToolButton;
    showAll->setObjectName("ShowAllButton");
    ShowAllBtn = new QAction("Show all", showAll);
    showAll->setDefaultAction(ShowAllBtn);
    showAll->setPopupMode(QToolButton::MenuButtonPopup);
    auto* scope = new QMenu(showAll);
    ShowAllAllItem = scope->addAction("Show all items in all categories");
    ShowAllCurrentItem = scope->addAction("Show all items in current category");
    showAll->setMenu(scope);
    DataBaseToolbar->addWidget(showAll);
    // Placeholder buttons: they are created disabled and are not connected here.
    for (const char* c : {"Add...", "Edit...", "Delete"})
        DataBaseToolbar->addAction(c)->setEnabled(false);
    ListRefreshItem = DataBaseToolbar->addAction("Refresh");
    auto* info = new QToolButton;
    info->setObjectName("InfoButton");
    info->setText("Info");
    info->setPopupMode(QToolButton::InstantPopup);
    InfoMenu = new QMenu(info);
    // The group is exclusive, so one info mode is checked at a time. Each action's data holds its
    // mode number, 0 to 7, which SetInfoMode and FillInfoColumn read back; mode 0 starts checked.
    InfoGroup = new QActionGroup(this);
    for (int mode = 0; mode < 8; ++mode) {
        QAction* a = InfoMenu->addAction(InfoModeCaption(mode));
        a->setData(mode);
        a->setCheckable(true);
        a->setChecked(mode == 0);
        InfoGroup->addAction(a);
    }
    info->setMenu(InfoMenu);
    DataBaseToolbar->addWidget(info);

    NavToolbar = new QToolBar("Navigator");
    NavToolbar->setObjectName("NavToolbar");
    NavItem = new QToolButton;
    NavItem->setObjectName("NavItem");
    NavItem->setText("Select category...");
    NavItem->setPopupMode(QToolButton::InstantPopup);
    NavItem->setToolButtonStyle(Qt::ToolButtonTextOnly);
    NavItem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The menu starts empty and is refilled by RebuildNavigator each time it is about to show.
    NavItem->setMenu(new QMenu(NavItem));
    NavToolbar->addWidget(NavItem);

    FilterToolbar = new QToolBar("Filter");
    FilterToolbar->setObjectName("FilterToolbar");
    MatchCheck = new QCheckBox("Match");
    NotCheck = new QCheckBox("Not");
    FilterToolbar->addWidget(MatchCheck);
    FilterToolbar->addWidget(NotCheck);
    QAction* swap = FilterToolbar->addAction("<->");
    swap->setToolTip("Swap");
    // UpdateFilterBar decides later whether the bar shows, from browser_.FilterBarVisible.
    FilterToolbar->hide();

    model_ = new TMainListModel(this);
    // The model calls this for a record number when it needs that record's tags. A database error
    // gives an empty string, so a failed query shows no tags instead of throwing into the model.
    model_->TagsOf = [this](qint64 n) {
        try {
            return ctx_.dm.MainADOConnection
                .ScalarValue("SELECT TAGS FROM MAIN_TABLE WHERE N = ?", {n})
                .toString();
        } catch (const EDbError&) {
            return QString();
        }
    };
    MainListView = new QTreeView;
    MainListView->setObjectName("MainListView");
    MainListView->setModel(model_);
    MainListView->setRootIsDecorated(false);
    MainListView->setUniformRowHeights(true);
    MainListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MainListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainListView->setDragEnabled(true);
    MainListView->setDragDropMode(QAbstractItemView::DragOnly);
    MainListView->setContextMenuPolicy(Qt::CustomContextMenu);
    MainListView->header()->setSectionsClickable(true);
    MainListView->header()->setSortIndicatorShown(false);
    MainListView->header()->setStretchLastSection(false);
    // Title takes whatever the Info column leaves.
    MainListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The Info column keeps a width the user can drag, starting at 50; SetInfoMode uses the same
    // 50 for a mode with no stored width.
    MainListView->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    MainListView->setColumnWidth(1, 50);
    // Key presses arrive at the view but tooltip events arrive at its viewport, so eventFilter
    // needs both filters.
    MainListView->installEventFilter(this);
    MainListView->viewport()->installEventFilter(this);
    StatusLabel = new QLabel("0 item(s)");
    StatusLabel->setObjectName("StatusLabel");

    layout->addWidget(DataBaseToolbar);
    layout->addWidget(NavToolbar);
    layout->addWidget(FilterToolbar);
    layout->addWidget(MainListView, 1);
    layout->addWidget(StatusLabel);
    DockableDataPanel->setWidget(panel);

    // Each popup row becomes an action with the row's objectName. MainListViewDblClick later finds
    // Open, Preview and Edit by these names, so renaming a row breaks double-click.
    ListPopup = new QMenu(this);
    const struct {
        const char* name;
        const char* caption;
        const char* keys;
    } popup[] = {{"PopupOpenItem", "Open", ""},
                 {"PopupPreviewItem", "Preview", ""},
                 {"PopupRenameItem", "Rename", "F2"},
                 {"PopupEditItem", "Edit record(s)...", "F4"},
                 {"PopupDeleteItem", "Delete record(s)", "Del"},
                 {"PopupCopyItem", "Copy titles", "Ctrl+C"}};
    for (const auto& p : popup) command(ListPopup, p.name, p.caption, QKeySequence(p.keys));
    QAction* refresh = command(ListPopup, "PopupRefreshItem", "Refresh", QKeySequence("F5"), true);
    QAction* selectAll =
        command(ListPopup, "PopupSelectAllItem", "Select All", QKeySequence("Ctrl+A"), true);
    QAction* invert = command(ListPopup, "PopupInvertItem", "Invert selection", {}, true);
    // Further popup entries are created disabled and are not connected here.
    for (const char* c :
         {"Set rating", "Set genre", "Set category", "Operations", "Selected -> Playlist",
          "Selected -> HTML list", "Tags", "Attach tag", "Remove tag"})
        ListPopup->addAction(c)->setEnabled(false);
    // These two actions are added to the view with a widget shortcut context, so F5 and Ctrl+A
    // fire only while the list has focus.
    MainListView->addActions({refresh, selectAll});
    refresh->setShortcutContext(Qt::WidgetShortcut);
    selectAll->setShortcutContext(Qt::WidgetShortcut);

    connect(BackItem, &QAction::triggered, this, [this] { BackClick(); });
    connect(ForwardItem, &QAction::triggered, this, [this] { ForwardClick(); });
    connect(ShowAllBtn, &QAction::triggered, this, [this] { ShowAllClick(); });
    // Both scope items share this: it stores the scope in browser_ and shows that scope's caption
    // as the button's tooltip before running show-all. It is copied into each connection.
    const auto setScope = [this](bool all) {
        browser_.AllCategoriesShowAll = all;
        ShowAllBtn->setToolTip(all ? ShowAllAllItem->text() : ShowAllCurrentItem->text());
        ShowAllClick();
    };
    connect(ShowAllAllItem, &QAction::triggered, this, [setScope] { setScope(true); });
    connect(ShowAllCurrentItem, &QAction::triggered, this, [setScope] { setScope(false); });
    // The scope that is in force is made the menu's default each time the menu opens, so the menu
    // reflects a scope set anywhere.
    connect(scope, &QMenu::aboutToShow, this, [this, scope] {
        scope->setDefaultAction(browser_.AllCategoriesShowAll ? ShowAllAllItem
                                                              : ShowAllCurrentItem);
    });
    // Until a scope is picked, the tooltip shows the all-categories caption.
    ShowAllBtn->setToolTip(ShowAllAllItem->text());
    connect(ListRefreshItem, &QAction::triggered, this, [this] { RefreshList(); });
    connect(refresh, &QAction::triggered, this, [this] { RefreshList(); });
    connect(selectAll, &QAction::triggered, MainListView, &QTreeView::selectAll);
    // Toggles one range from row 0 to the last row across both columns. For example, with 3 rows
    // and row 1 selected, the range (0,0)-(2,1) is toggled, which leaves rows 0 and 2 selected.
    connect(invert, &QAction::triggered, this, [this] {
        QItemSelection all(model_->index(0, 0), model_->index(model_->rowCount() - 1, 1));
        MainListView->selectionModel()->select(all, QItemSelectionModel::Toggle);
    });
    // The mode comes from the triggered action's data, not from its position in the menu.
    connect(InfoGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { SetInfoMode(a->data().toInt()); });
    connect(NavItem->menu(), &QMenu::aboutToShow, this, [this] { RebuildNavigator(); });
    // QCheckBox::clicked fires only on user interaction, not on setChecked. Because of that,
    // UpdateFilterBar and the swap action can set the boxes without re-entering these handlers.
    connect(MatchCheck, &QCheckBox::clicked, this, [this](bool on) {
        browser_.SetShowMatch(on);
        RefreshList();
    });
    connect(NotCheck, &QCheckBox::clicked, this, [this](bool on) {
        browser_.SetShowNot(on);
        RefreshList();
    });
    // Flips both boxes. Since setChecked emits no clicked, the swap pushes both states to browser_
    // itself and then refreshes once.
    connect(swap, &QAction::triggered, this, [this] {
        MatchCheck->setChecked(!MatchCheck->isChecked());
        NotCheck->setChecked(!NotCheck->isChecked());
        browser_.SetShowMatch(MatchCheck->isChecked());
        browser_.SetShowNot(NotCheck->isChecked());
        RefreshList();
    });
    // The header shows no sort indicator; the model handles the click itself.
    connect(MainListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { MainListViewHeaderClick(column); });
    connect(MainListView, &QTreeView::doubleClicked, this, [this] { MainListViewDblClick(); });
    // With a custom context menu on a scroll area, the point is in viewport coordinates, so it is
    // mapped from the viewport.
    connect(MainListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ListPopup->exec(MainListView->viewport()->mapToGlobal(p)); });
    connect(MainListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateStatus(); });
}

// Builds the action dock: a toolbar of five exclusive page buttons, each pointing by its data
// index at the matching page of a stacked widget. Pages 0 to 2 hold link labels, page 3 the tag
// list and page 4 the search box. DockableActionPanel must exist before this runs.
void TfrmMain::CreateActionPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    ActionsToolbar = new QToolBar("Actions");
    ActionsToolbar->setObjectName("ActionsToolbar");
    ActionsToolbar->setOrientation(Qt::Horizontal);
    ActionPages = new QStackedWidget;
    PageGroup = new QActionGroup(this);
    const QStringList pageNames = {"Actions", "Import", "Export", "Tags", "Search"};
    // There are link lists only for the first three pages, so the i < 3 test below keeps links[i]
    // in range.
    const QList<QStringList> links = {
        {"GSpot Codec Information", "Open in associated player"},
        {"Add file to database", "Import folder content", "Import Compact Disk", "Check aliases"},
        {"Export list to HTML", "Export filtered list to HTML", "Show Info Sheet"}};
    for (int i = 0; i < pageNames.size(); ++i) {
        QAction* a = ActionsToolbar->addAction(pageNames[i]);
        a->setCheckable(true);
        a->setData(i);
        PageGroup->addAction(a);
        auto* page = new QWidget;
        page->setObjectName(pageNames[i] + "Page");
        auto* v = new QVBoxLayout(page);
        if (i < 3) {
            for (const QString& link : links[i]) {
                // A rich-text label whose link emits linkActivated when clicked. Its objectName is
                // the link's caption.
                auto* l = new QLabel("<a href=\"#\">" + link + "</a>");
                l->setObjectName(link);
                // Import Compact Disk is answered now; the others follow their commands.
                l->setEnabled(link == "Import Compact Disk");
                if (link == "Import Compact Disk")
                    connect(l, &QLabel::linkActivated, this, [this] { ImportCDItem->trigger(); });
                v->addWidget(l);
            }
        } else if (i == 3) {
            TagListView = new QListWidget;
            TagListView->setObjectName("TagListView");
            v->addWidget(TagListView);
        } else {
            SearchEdit = new QLineEdit;
            SearchEdit->setObjectName("SearchEdit");
            auto* options = new QToolButton;
            options->setText(">");
            options->setPopupMode(QToolButton::InstantPopup);
            SearchOptionsMenu = new QMenu(options);
            SearchCaseItem = SearchOptionsMenu->addAction("Case sensitive");
            SearchWholeWordsItem = SearchOptionsMenu->addAction("Whole words only");
            // Whole-words stays hidden, but its check state is still read by SearchBtnClick.
            SearchWholeWordsItem->setVisible(false);
            SearchOptionsMenu->addSeparator();
            SearchTitlesItem = SearchOptionsMenu->addAction("Search in Titles");
            SearchAltTitlesItem = SearchOptionsMenu->addAction("Search in Alt Titles");
            SearchKeywordsItem = SearchOptionsMenu->addAction("Search in Keywords");
            SearchNotesItem = SearchOptionsMenu->addAction("Search in Notes");
            for (QAction* a : SearchOptionsMenu->actions()) a->setCheckable(true);
            // By default a search looks only in titles.
            SearchTitlesItem->setChecked(true);
            options->setMenu(SearchOptionsMenu);
            auto* row = new QHBoxLayout;
            row->addWidget(SearchEdit, 1);
            row->addWidget(options);
            auto* search = new QPushButton("Search");
            search->setObjectName("SearchButton");
            v->addLayout(row);
            v->addWidget(search);
            connect(search, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
            connect(SearchEdit, &QLineEdit::returnPressed, this, [this] { SearchBtnClick(); });
            // This lets eventFilter see the page's resizes and widen or narrow the search box to
            // match.
            page->installEventFilter(this);
        }
        v->addStretch();
        ActionPages->addWidget(page);
    }
    connect(PageGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { ActionPages->setCurrentIndex(a->data().toInt()); });
    layout->addWidget(ActionsToolbar);
    layout->addWidget(ActionPages, 1);
    DockableActionPanel->setWidget(panel);
    // Goes through ShowActionPage so that the checked button and the shown page start in
    // agreement.
    ShowActionPage(0);
}

// The page must be from 0 to 4, since it indexes both the button list and the stacked pages.
// Showing the search page also moves focus to its box.
void TfrmMain::ShowActionPage(int page) {
    PageGroup->actions().at(page)->setChecked(true);
    ActionPages->setCurrentIndex(page);
    if (page == 4) SearchEdit->setFocus();
}

// Handles three things: keys on the list, tooltips on its viewport, and resizes of the search
// page. Every other event, and any key not handled here, goes on to QMainWindow.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MainListView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter with no modifier acts like a double-click on the list.
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            MainListViewDblClick();
            return true;
        }
        // Insert triggers the command named ImportFileItem when it exists and is enabled. The key
        // is consumed either way.
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Insert) {
            if (QAction* import = findChild<QAction*>("ImportFileItem");
                import && import->isEnabled())
                import->trigger();
            return true;
        }
    }
    // Tag tips: below and right of the pointer, only where there is a tip, for the row's area.
    if (MainListView && watched == MainListView->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex idx = MainListView->indexAt(help->pos());
        const QString tip =
            idx.isValid() ? model_->data(idx, Qt::ToolTipRole).toString() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QRect rowArea = MainListView->visualRect(idx);
            rowArea.setLeft(0);
            rowArea.setRight(MainListView->viewport()->width());
            QToolTip::showText(help->globalPos() + QPoint(32, 32), tip, MainListView->viewport(),
                               rowArea);
        }
        return true;
    }
    // The search box follows the page's width changes.
    if (SearchEdit && watched == SearchEdit->parentWidget() && event->type() == QEvent::Resize) {
        const int w = static_cast<QWidget*>(watched)->width();
        // Width changes are passed on as a difference, with a floor of 40. For example, if the
        // page was 200 wide, is now 260, and the box is 150, the box becomes 210. When
        // lastSearchPageWidth_ is negative, the width is only recorded.
        if (lastSearchPageWidth_ >= 0)
            SearchEdit->setFixedWidth(qMax(40, SearchEdit->width() + w - lastSearchPageWidth_));
        lastSearchPageWidth_ = w;
    }
    return QMainWindow::eventFilter(watched, event);
}

// After every window resize, the list's columns are repainted for the new width.
void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ResizeColumns();
}

void TfrmMain::ResizeColumns() {
    // The header stretches the Title column over the rest of the width by itself.
    if (MainListView) MainListView->header()->viewport()->update();
}

// Rebuilds the list from browser_'s query while keeping the view where the user left it. It saves
// the top row, the focused record's number and the selected numbers, then reapplies them by record
// number once the rows are reloaded. After that it updates the status, navigator caption and
// filter bar.
void TfrmMain::RefreshList() {
    // updating_ stays true while the rows and the selection are being rebuilt.
    updating_ = true;
    // The point (1,1) is the top-left of the viewport, so this is the first visible row.
    const QModelIndex top = MainListView->indexAt(QPoint(1, 1));
    const int topRow = top.isValid() ? top.row() : -1;
    const QModelIndex current = MainListView->currentIndex();
    const QString focused = current.isValid()
                                ? model_->data(current, TMainListModel::NumberRole).toString()
                                : QString();
    QStringList selected;
    for (const QModelIndex& i : MainListView->selectionModel()->selectedRows())
        selected << model_->data(i, TMainListModel::NumberRole).toString();

    model_->Clear();  // the old rows go before the query builds the new ones
    try {
        TQueryResult result = browser_.Query(ctx_.dm);
        model_->SetRows(std::move(result.Rows));
    } catch (const EDbError& e) {
        // On a database error the list is left empty and the error is shown.
        model_->Clear();
        ctx_.prompter.message(e.text(), "Error...", MsgIcon::Error);
    }
    // Selection and focus follow their records.
    QItemSelection sel;
    // Records are matched by number, not by row. For example, record "17" that was at row 3 is
    // selected again at its new row 5, and a record that is no longer listed is dropped.
    for (const QString& n : selected) {
        const int row = model_->RowOfNumber(n);
        if (row >= 0) sel.select(model_->index(row, 0), model_->index(row, 1));
    }
    // ClearAndSelect replaces whatever selection the model reset left behind.
    MainListView->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    const int focusRow = focused.isEmpty() ? -1 : model_->RowOfNumber(focused);
    // NoUpdate moves the current row without changing the restored selection.
    if (focusRow >= 0)
        MainListView->selectionModel()->setCurrentIndex(model_->index(focusRow, 0),
                                                        QItemSelectionModel::NoUpdate);
    FillInfoColumn();
    updating_ = false;
    // The status is computed only after the selection has been restored, so its count is right.
    UpdateStatus();
    // The row that was at the top is at the top again.
    if (topRow >= 0 && model_->rowCount() > 0) {
        // The old top row is clamped to the new row count. For example, if the top row was 40 and
        // there are now 25 rows, the view scrolls so row 24 is at the top.
        const int row = qMin(topRow, model_->rowCount() - 1);
        MainListView->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
    }
    ResizeColumns();
    NavigatorCaptionUpdate();
    UpdateFilterBar();
}

// The boxes are synced from the filter only when the bar goes from hidden to shown, so checks made
// while it is visible are kept.
void TfrmMain::UpdateFilterBar() {
    const bool show = browser_.FilterBarVisible;
    if (show && FilterToolbar->isHidden()) {
        MatchCheck->setChecked(browser_.Filter.ShowMatch);
        NotCheck->setChecked(browser_.Filter.ShowNot);
    }
    FilterToolbar->setVisible(show);
}

void TfrmMain::FullRefresh() {
    RefreshList();
    update();
}

// Uses the checked info mode, or 0 when the group has none checked.
void TfrmMain::FillInfoColumn() {
    model_->SetInfoMode(InfoGroup->checkedAction() ? InfoGroup->checkedAction()->data().toInt()
                                                   : 0);
}

void TfrmMain::UpdateStatus() {
    const int selected = static_cast<int>(MainListView->selectionModel()->selectedRows().size());
    StatusLabel->setText(ListStatusText(model_->rowCount(), selected));
}

// Returns the record number of the current row if that row is selected, otherwise that of the
// first selected row. With no selection it returns an empty string.
QString TfrmMain::SelectedRecordNumber() const {
    const QModelIndexList rows = MainListView->selectionModel()->selectedRows();
    if (rows.isEmpty()) return QString();
    const QModelIndex current = MainListView->currentIndex();
    const QModelIndex row =
        current.isValid() && MainListView->selectionModel()->isRowSelected(current.row())
            ? current
            : rows.first();
    return model_->data(row, TMainListModel::NumberRole).toString();
}

// Each info mode keeps its own Info column width. For example, if mode 0 was at 80 and mode 3 has
// no stored width, switching to 3 gives a width of 50, and switching back to 0 gives 80.
void TfrmMain::SetInfoMode(int mode) {
    const int old = model_->InfoColumnId();
    infoWidths_[old] = MainListView->columnWidth(1);
    // Checks the matching action so that a call from code also moves the check mark, not only a
    // click in the menu.
    for (QAction* a : InfoGroup->actions())
        if (a->data().toInt() == mode) a->setChecked(true);
    MainListView->setColumnWidth(1, infoWidths_[mode] > 0 ? infoWidths_[mode] : 50);
    FillInfoColumn();
    ResizeColumns();
}

void TfrmMain::MainListViewHeaderClick(int column) { model_->HeaderClick(column); }

// DblClickAction 1 opens the record, 2 previews it, and any other value edits it. The action is
// looked up by objectName under ListPopup, and nothing happens when it is missing or disabled.
void TfrmMain::MainListViewDblClick() {
    // The edit, open and preview commands come with the record commands.
    const QString action = ctx_.config.DblClickAction == 1   ? "PopupOpenItem"
                           : ctx_.config.DblClickAction == 2 ? "PopupPreviewItem"
                                                             : "PopupEditItem";
    if (QAction* a = ListPopup->findChild<QAction*>(action))
        if (a->isEnabled()) a->trigger();
}

void TfrmMain::NavigatorCaptionUpdate() {
    NavItem->setText(NavigatorCaption(browser_.Filter.CatList, browser_.AllCategories));
}

// Refills the navigator menu from browser_.AllCategories each time it opens. Clearing the menu
// deletes the old actions it owns, and their connections with them.
void TfrmMain::RebuildNavigator() {
    QMenu* m = NavItem->menu();
    m->clear();
    // Every pick changes the filter, records the new state for Back and Forward, and reloads the
    // list, in that order.
    const auto pick = [this](const std::function<void()>& change) {
        change();
        browser_.PushHistory();
        RefreshList();
    };
    connect(m->addAction("All categories"), &QAction::triggered, this,
            [this, pick] { pick([this] { browser_.SelectAllCategories(); }); });
    m->addSeparator();
    connect(m->addAction("<uncategorised>"), &QAction::triggered, this,
            [this, pick] { pick([this] { browser_.SelectUncategorised(); }); });
    for (const QString& c : browser_.AllCategories)
        connect(m->addAction(c), &QAction::triggered, this,
                [this, pick, c] { pick([this, c] { browser_.SelectCategory(c); }); });
    m->addSeparator();
    connect(m->addAction("Select categories..."), &QAction::triggered, this, [this] {
        // The dialog edits a sorted copy of the category list, and the filter changes only if the
        // dialog returns true.
        QStringList list = browser_.Filter.CatList;
        list.sort(Qt::CaseInsensitive);
        if (SelectCategories(browser_.AllCategories, list, this)) {
            browser_.Filter.CatList = list;
            browser_.PushHistory();
            RefreshList();
        }
    });
    // Keeps the menu at least as wide as the button that opens it.
    m->setMinimumWidth(qMax(0, NavItem->width() - 2));
}

// Shows all items in the scope stored in browser_, then reloads.
void TfrmMain::ShowAllClick() {
    browser_.ShowAll();
    RefreshList();
}

void TfrmMain::OnlyLastImportedClick() {
    // The check mark was set from the state when the menu opened; the command inverts it.
    browser_.SetOnlyLastImported(!browser_.Filter.OnlyLastImported);
    OnlyLastImportedItem->setChecked(browser_.Filter.OnlyLastImported);
    RefreshList();
}

void TfrmMain::DateFilterClick() {
    // The action has already toggled its mark: it was unchecked before when it is checked now.
    if (DateFilterItem->isChecked()) {
        TfrmDateFilter dlg(this);
        if (dlg.exec() == QDialog::Accepted) {
            browser_.SetDateFilter(dlg.IsStart(), dlg.StartDate(), dlg.IsEnd(), dlg.EndDate());
            RefreshList();
            return;
        }
    }
    browser_.ClearDateFilter();
    DateFilterItem->setChecked(false);
    RefreshList();
}

// Copies the checked search options into TSearchInfo. The list is reloaded only when RunSearch
// returns true.
void TfrmMain::SearchBtnClick() {
    TSearchInfo options;
    options.CaseSensitive = SearchCaseItem->isChecked();
    options.WholeWords = SearchWholeWordsItem->isChecked();
    options.CheckNames = SearchTitlesItem->isChecked();
    options.CheckAltNames = SearchAltTitlesItem->isChecked();
    options.CheckKeywords = SearchKeywordsItem->isChecked();
    options.CheckNotes = SearchNotesItem->isChecked();
    if (browser_.RunSearch(SearchEdit->text(), options)) RefreshList();
}

// The list reloads only when the history actually moved back.
void TfrmMain::BackClick() {
    if (browser_.Back()) RefreshList();
}

// The list reloads only when the history actually moved forward.
void TfrmMain::ForwardClick() {
    if (browser_.Forward()) RefreshList();
}

// Limits the list to the records from the last import, passing the configured import category,
// then reloads.
void TfrmMain::ShowLastImported() {
    browser_.ShowLastImported(ctx_.config.ImportCategory);
    RefreshList();
}

}  // namespace pellmora
