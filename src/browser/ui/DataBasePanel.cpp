/*
 * Shows the catalogue as a list panel with a toolbar, a category navigator, a hidden-by-default
 * filter bar and a status line, and keeps that list in step with the server. The toolbar is built
 * from the panel's own command table by TMainCommands; its pop-up menus are then found by
 * objectName and wired to the browser state. Full reloads go through RefreshList and replaceRows,
 * which keep selection, focus and the top row attached to their record numbers. A one-second timer
 * polls feed_ for others' commits, and those commits are applied row by row in ApplyChanges unless
 * they are too many. When the server is lost, FollowLostServer retries with a growing delay and
 * greys the rows until it comes back.
 */
#include "browser/ui/DataBasePanel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/IniUnit.h"
#include "app/LanguageFile.h"
#include "app/Prompter.h"
#include "app/ui/FittingColumns.h"
#include "browser/Appearance.h"
#include "browser/BrowserState.h"
#include "browser/ListLook.h"
#include "browser/MainListModel.h"
#include "browser/ui/CommandTable.h"
#include "browser/ui/SelCategUnit.h"
#include "browser/ui/WrapToolBar.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "platform/Logging.h"

namespace pellmora {

TDataBasePanel::TDataBasePanel(TBrowserState& browser, TMainDataModule& dm,
                               const TIniConfig& config, Prompter& prompter, QWidget* parent)
    : QWidget(parent), browser_(browser), dm_(dm), config_(config), prompter_(prompter) {
    setObjectName("DataBasePanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    // CreateToolbar builds through findChild under this panel, so it runs before the layout takes
    // the widgets; addWidget below only places them.
    CreateToolbar();
    CreateNavigator();
    CreateFilterBar();
    CreateList();
    StatusLabel = new QLabel("0 item(s)");
    StatusLabel->setObjectName("StatusLabel");
    layout->addWidget(DataBaseToolbar);
    layout->addWidget(NavToolbar);
    layout->addWidget(FilterToolbar);
    layout->addWidget(MainListView, 1);
    layout->addWidget(StatusLabel);
    // Others' commits are noticed about once a second; reading the log costs
    // nothing while nobody writes.
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(1000);
    // The feed is checked for loss before the transaction test, because a lost connection can
    // never leave its transaction, and checked again after reading commits.
    connect(followTimer_, &QTimer::timeout, this, [this] {
        // Not while a dialog or long work (an open transaction) runs in the event loop.
        if (updating_ || QApplication::activeModalWidget() || !dm_.MainADOConnection.Connected())
            return;
        if (feed_.Lost(dm_.MainADOConnection)) return FollowLostServer();
        if (changelog::InTransaction(dm_.MainADOConnection)) return;
        if (feed_.OthersCommitted(dm_.MainADOConnection)) FollowCatalogue();
        // Reading the notices is what finds a closed connection.
        if (feed_.Lost(dm_.MainADOConnection)) FollowLostServer();
    });
    followTimer_->start();
}

TDataBasePanel::~TDataBasePanel() = default;

// The list toolbar's commands, in the command table's form; the record commands'
// buttons come from the main window's table and go where CommandPlace is.
std::vector<TCommand> TDataBasePanel::CommandTable() {
    using C = TCommand;
    // Modes 0 to 7 get text identifiers 122011 to 122018; TextSlots relies on exactly this range
    // to also retitle the Info column. The shared group makes the eight items mutually exclusive.
    const auto infoMode = [this](int mode) {
        return C{.menu = "InfoMenu",
                 .caption = InfoModeCaption(mode),
                 .textId = 122011 + mode,
                 .group = "InfoGroup",
                 .handler = [this, mode] { SetInfoMode(mode); }};
    };
    // Rows without a name or menu only place a toolbar button; the button order follows the row
    // order, with the main window's record buttons going in at the CommandPlace separator.
    return {
        {.hint = "Go back",
         .hintId = 122002,
         .toolbar = {"DataBaseToolbar", "Back", 122001},
         .handler = [this] { BackClick(); }},
        {.hint = "Go forward",
         .hintId = 122004,
         .toolbar = {"DataBaseToolbar", "Forward", 122003},
         .handler = [this] { ForwardClick(); }},
        {.toolbar = {"DataBaseToolbar", "Show all", 122007},
         .button = "ShowAllButton",
         .popup = "ShowAllMenu",
         .handler = [this] { ShowAllClick(); }},
        {.name = "ShowAllAllItem",
         .menu = "ShowAllMenu",
         .caption = "Show all items in all categories",
         .textId = 122008,
         .handler = [this] { SetShowAllScope(true); }},
        {.name = "ShowAllCurrentItem",
         .menu = "ShowAllMenu",
         .caption = "Show all items in current category",
         .textId = 122009,
         .handler = [this] { SetShowAllScope(false); }},
        {.kind = C::Submenu,
         .name = "InfoMenu",
         .toolbar = {"DataBaseToolbar", "Info", 122010},
         .button = "InfoButton"},
        infoMode(0),
        infoMode(1),
        infoMode(2),
        infoMode(3),
        infoMode(4),
        infoMode(5),
        infoMode(6),
        infoMode(7),
        {.kind = C::Separator, .name = kCommandPlace, .toolbar = {"DataBaseToolbar", ""}},
        {.toolbar = {"DataBaseToolbar", "Refresh", 122019}, .handler = [this] { RefreshList(); }},
    };
}

void TDataBasePanel::CreateToolbar() {
    // Its buttons wrap in a narrow panel rather than hide behind an overflow button.
    DataBaseToolbar = new TWrapToolBar("DataBase");
    DataBaseToolbar->setObjectName("DataBaseToolbar");
    // Icons join the captions; they never replace them.
    DataBaseToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Built into the toolbar while it is the panel's child.
    DataBaseToolbar->setParent(this);
    // Build(*this) looks up DataBaseToolbar, ShowAllMenu and InfoMenu by objectName under this
    // panel, which is why the toolbar was parented first.
    commands_ = std::make_unique<TMainCommands>(CommandTable());
    commands_->Build(*this);
    auto* showAll = findChild<QToolButton*>("ShowAllButton");
    ShowAllBtn = showAll->defaultAction();
    ShowAllAllItem = findChild<QAction*>("ShowAllAllItem");
    ShowAllCurrentItem = findChild<QAction*>("ShowAllCurrentItem");
    InfoGroup = findChild<QActionGroup*>("InfoGroup");
    // Mode 0 starts checked, so CheckedInfoMode has a real answer before any view state is
    // applied.
    InfoGroup->actions().value(0)->setChecked(true);
    QMenu* scope = showAll->menu();
    // The menu is rebuilt from no state, so each time it opens its default (bold) item is set to
    // the scope the browser state holds now.
    connect(scope, &QMenu::aboutToShow, this, [this, scope] {
        scope->setDefaultAction(browser_.AllCategoriesShowAll ? ShowAllAllItem
                                                              : ShowAllCurrentItem);
    });
    ShowAllBtn->setToolTip(ShowAllAllItem->text());
}

// Picking a scope stores it, shows it in the button's tooltip and runs Show all at once with that
// scope.
void TDataBasePanel::SetShowAllScope(bool all) {
    browser_.AllCategoriesShowAll = all;
    ShowAllBtn->setToolTip(all ? ShowAllAllItem->text() : ShowAllCurrentItem->text());
    ShowAllClick();
}

int TDataBasePanel::CheckedInfoMode() const {
    // indexOf gives -1 when nothing in the group is checked; the max turns that into mode 0.
    return std::max(0, int(InfoGroup->actions().indexOf(InfoGroup->checkedAction())));
}

void TDataBasePanel::CreateNavigator() {
    NavToolbar = new QToolBar("Navigator");
    NavToolbar->setObjectName("NavToolbar");
    NavItem = new QToolButton;
    NavItem->setObjectName("NavItem");
    NavItem->setText("Select category...");
    // InstantPopup makes the whole button open the menu, which RebuildNavigator refills each time
    // it is about to show.
    NavItem->setPopupMode(QToolButton::InstantPopup);
    NavItem->setToolButtonStyle(Qt::ToolButtonTextOnly);
    NavItem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    NavItem->setMenu(new QMenu(NavItem));
    NavToolbar->addWidget(NavItem);
    connect(NavItem->menu(), &QMenu::aboutToShow, this, [this] { RebuildNavigator(); });
}

void TDataBasePanel::CreateFilterBar() {
    FilterToolbar = new QToolBar("Filter");
    FilterToolbar->setObjectName("FilterToolbar");
    auto* label = new QLabel("Filter:");
    label->setObjectName("FilterLabel");
    FilterToolbar->addWidget(label);
    MatchCheck = new QCheckBox("Match");
    MatchCheck->setObjectName("MatchCheck");
    NotCheck = new QCheckBox("Not");
    NotCheck->setObjectName("NotCheck");
    FilterToolbar->addWidget(MatchCheck);
    FilterToolbar->addWidget(NotCheck);
    // The swap flips both filter choices at once, leaving the others in place.
    QAction* swap = FilterToolbar->addAction("<->");
    swap->setObjectName("SwapItem");
    swap->setToolTip("Swap");
    // UpdateFilterBar shows it when the browser state asks for it.
    FilterToolbar->hide();
    connect(MatchCheck, &QCheckBox::clicked, this, [this](bool on) {
        browser_.SetShowMatch(on);
        RefreshList();
    });
    connect(NotCheck, &QCheckBox::clicked, this, [this](bool on) {
        browser_.SetShowNot(on);
        RefreshList();
    });
    connect(swap, &QAction::triggered, this, [this] {
        // setChecked does not emit clicked, so the new states are pushed to the browser state by
        // hand below.
        MatchCheck->setChecked(!MatchCheck->isChecked());
        NotCheck->setChecked(!NotCheck->isChecked());
        browser_.SetShowMatch(MatchCheck->isChecked());
        browser_.SetShowNot(NotCheck->isChecked());
        RefreshList();
    });
}

void TDataBasePanel::CreateList() {
    model_ = new TMainListModel(this);
    // The model asks for a record's tags through this callback, by record number, only when it
    // needs them.
    model_->TagsOf = [this](qint64 n) { return dm_.TagsOfRecord(n); };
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
    MainListView->header()->setSortIndicatorShown(true);
    MainListView->header()->setSortIndicator(0, Qt::AscendingOrder);
    MainListView->header()->setStretchLastSection(false);
    // Title takes whatever the Info column leaves.
    MainListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    MainListView->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    MainListView->setColumnWidth(1, 50);
    // The view's filter catches Enter, Return and Insert; the viewport's catches tooltips.
    MainListView->installEventFilter(this);
    MainListView->viewport()->installEventFilter(this);
    // The Info column's edge that can be dragged is its left one (the Title column stretches).
    MainListView->header()->viewport()->installEventFilter(this);
    // Without mouse tracking, moves with no button pressed would not arrive and the split cursor
    // over the Info edge could not be shown.
    MainListView->header()->viewport()->setMouseTracking(true);
    // Its items come from the main window's command table.
    ListPopup = new QMenu(this);
    ListPopup->setObjectName("ListPopup");

    connect(MainListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClick(column); });
    connect(MainListView, &QTreeView::doubleClicked, this, [this] { DblClick(); });
    connect(MainListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ListPopup->exec(MainListView->viewport()->mapToGlobal(p)); });
    connect(MainListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateStatus(); });
}

QAbstractItemView* TDataBasePanel::ListView() const { return MainListView; }

void TDataBasePanel::SelectAllRows() { MainListView->selectAll(); }

void TDataBasePanel::InvertSelection() {
    // Toggling the rectangle from the first row to the last row's Info cell flips every row's
    // selection in one call.
    QItemSelection all(model_->index(0, 0), model_->index(model_->rowCount() - 1, 1));
    MainListView->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TDataBasePanel::SelectFirstRow() {
    if (model_->rowCount() > 0) MainListView->setCurrentIndex(model_->index(0, 0));
}

void TDataBasePanel::ApplySettings() {
    // Settings drive the pointer, the list font and the text colour; the colour is set in the
    // view's own palette so the base colour set by MarkRowsCurrent stays.
    MainListView->viewport()->setCursor(config_.HandCursorInList ? Qt::PointingHandCursor
                                                                 : Qt::ArrowCursor);
    const TListLook look = ListLookOf(config_);
    QFont font(look.Family, look.PointSize);
    font.setBold(look.Bold);
    font.setItalic(look.Italic);
    font.setUnderline(look.Underline);
    font.setStrikeOut(look.StrikeOut);
    MainListView->setFont(font);
    QPalette pal = MainListView->palette();
    pal.setColor(QPalette::Text, QColor(look.Red, look.Green, look.Blue));
    MainListView->setPalette(pal);
    // The popup item that a double-click would run is shown bold, matching the DblClickAction
    // setting.
    const QString chosen = DblClickActionName(config_.DblClickAction);
    for (const char* name : {"PopupEditItem", "PopupOpenItem", "PopupPreviewItem"})
        if (QAction* a = ListPopup->findChild<QAction*>(name)) {
            QFont f = a->font();
            f.setBold(chosen == name);
            a->setFont(f);
        }
}

bool TDataBasePanel::eventFilter(QObject* watched, QEvent* event) {
    if (MainListView && watched == MainListView->header()->viewport())
        return InfoEdgeDrag(event) || QWidget::eventFilter(watched, event);
    if (watched == MainListView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return or Enter alone acts like a double-click and is consumed, so the view does not
        // also handle it.
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            DblClick();
            return true;
        }
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Insert) {
            // Insert runs the main window's import command when it is enabled; the key is consumed
            // either way.
            if (QAction* import = window()->findChild<QAction*>("ImportFileItem");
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
            // The tip's area spans the full viewport width of the hovered row, so it stays up
            // while the pointer moves along that row.
            rowArea.setRight(MainListView->viewport()->width());
            QToolTip::showText(help->globalPos() + QPoint(32, 32), tip, MainListView->viewport(),
                               rowArea);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDataBasePanel::ResizeColumns() {
    // An Info mode without a stored width starts at 50 pixels, or wider where its
    // header or its values need more in this font; the user's width is kept.
    if (infoFits_) {
        const int fitted = WholeWidth(MainListView, 1);
        const int widest = 30 * MainListView->fontMetrics().averageCharWidth();
        MainListView->setColumnWidth(1, qMax(50, qMin(fitted, widest)));
    }
    // The header stretches the Title column over the rest of the width by itself.
    MainListView->header()->viewport()->update();
}
namespace {
// Retry delays for an unreachable server: the first after one second, then doubling up to thirty
// seconds.
constexpr int kFirstRetryMs = 1000;
constexpr int kLongestRetryMs = 30000;
}  // namespace

void TDataBasePanel::FollowLostServer() {
    // While lost, nothing is tried until the current delay has passed; an invalid timer means try
    // now.
    if (lost_ && sinceTry_.isValid() && sinceTry_.elapsed() < retryMs_) return;
    QString why;
    // After a reconnect the rows are unmarked first and then fully reread.
    if (feed_.Reconnect(dm_.MainADOConnection, &why)) {
        // Whatever others did meanwhile was not heard: one full refresh.
        MarkRowsCurrent(true);
        RefreshList();
        return;
    }
    // Delay after each failed try: 1000, 2000, 4000, 8000, 16000, then 30000 ms from then on
    // (32000 is capped).
    retryMs_ = lost_ ? qMin(retryMs_ * 2, kLongestRetryMs) : kFirstRetryMs;
    sinceTry_.start();
    // The reason for the failure shows as the status label's tooltip.
    StatusLabel->setToolTip(why);
    MarkRowsCurrent(false);
}

void TDataBasePanel::MarkRowsCurrent(bool current) {
    // No change of state: only the status text is redrawn, since it shows the current retry delay.
    if (current == !lost_) {
        UpdateStatus();
        return;
    }
    lost_ = !current;
    // Greyed rows: what the catalogue held when the server was last reached.
    const QPalette app = QApplication::palette(MainListView);
    QPalette pal = MainListView->palette();
    // Current rows use the active Base colour; out-of-date rows use the disabled Window colour,
    // which greys them.
    pal.setColor(QPalette::Base, app.color(current ? QPalette::Active : QPalette::Disabled,
                                           current ? QPalette::Base : QPalette::Window));
    MainListView->setPalette(pal);
    if (current) StatusLabel->setToolTip(QString());
    UpdateStatus();
}

QString TDataBasePanel::StatusText() const { return StatusLabel->text(); }

void TDataBasePanel::RefreshList() {
    // Without the server the rows on screen stay, marked as not current.
    if (feed_.Lost(dm_.MainADOConnection)) {
        // A refresh the user asks for retries the server at once instead of waiting out the delay.
        sinceTry_.invalidate();  // asked for: tried now
        FollowLostServer();
        return;
    }
    // The typed-search index describes the old rows, so it is dropped before they are replaced.
    searchIndex_.Clear();
    // What the log holds so far is in the rows read now.
    if (dm_.MainADOConnection.Connected()) feed_.Reset(dm_.MainADOConnection);
    replaceRows([this] {
        // The old rows go before the query, which builds the new ones in their place.
        QVector<TListRow> storage = model_->TakeRows();
        try {
            TQueryResult result = browser_.Query(
                dm_, [this](const TListRow& row) { model_->Coming(row); }, std::move(storage));
            model_->SetRows(std::move(result.Rows));
        } catch (const EDbError& e) {
            // On a database error the list ends empty and the error is shown; the caught error
            // does not leave replaceRows half done.
            model_->Clear();
            prompter_.message(e.text(), "Error...", MsgIcon::Error);
        }
    });
}

void TDataBasePanel::ShowTypedSearch(const QString& text, const TSearchInfo& options) {
    if (feed_.Lost(dm_.MainADOConnection)) return;  // the rows of before stay
    replaceRows([&] {
        try {
            // The index built by PrepareTypedSearch is reused and filled in by the query; a
            // failure drops it so the next search rebuilds it.
            TQueryResult result = browser_.TypedQuery(dm_, searchIndex_, text, options);
            model_->SetRows(std::move(result.Rows));
        } catch (const EDbError& e) {
            searchIndex_.Clear();
            model_->Clear();
            prompter_.message(e.text(), "Error...", MsgIcon::Error);
        }
    });
}

void TDataBasePanel::PrepareTypedSearch(const TSearchInfo& options) {
    // Prepares the typed-search index ahead of the first key; nothing is done while the server is
    // lost or disconnected.
    if (feed_.Lost(dm_.MainADOConnection) || !dm_.MainADOConnection.Connected()) return;
    try {
        browser_.PrepareTypedQuery(dm_, searchIndex_, options);
    } catch (const EDbError&) {
        // The first key tries again and tells.
        searchIndex_.Clear();
    }
}

// Runs fill between saving and restoring the view: updating_ keeps the follow timer out while rows
// change, and selection and focus are saved as record numbers, not rows, so they survive
// reordering.
void TDataBasePanel::replaceRows(const std::function<void()>& fill) {
    updating_ = true;
    // The row at point (1, 1) of the view is the top visible row; -1 when the list is empty.
    const QModelIndex top = MainListView->indexAt(QPoint(1, 1));
    const int topRow = top.isValid() ? top.row() : -1;
    const QModelIndex current = MainListView->currentIndex();
    const QString focused = current.isValid()
                                ? model_->data(current, TMainListModel::NumberRole).toString()
                                : QString();
    QStringList selected;
    for (const QModelIndex& i : MainListView->selectionModel()->selectedRows())
        selected << model_->data(i, TMainListModel::NumberRole).toString();

    fill();
    // Selection and focus follow their records.
    QItemSelection sel;
    for (const QString& n : selected) {
        const int row = model_->RowOfNumber(n);
        if (row >= 0) sel.select(model_->index(row, 0), model_->index(row, 1));
    }
    // Selected records that are no longer in the list simply drop out of the selection.
    MainListView->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    const int focusRow = focused.isEmpty() ? -1 : model_->RowOfNumber(focused);
    if (focusRow >= 0)
        MainListView->selectionModel()->setCurrentIndex(model_->index(focusRow, 0),
                                                        QItemSelectionModel::NoUpdate);
    // The Info column is refilled for the new rows in the mode that is checked now.
    FillInfoColumn();
    updating_ = false;
    UpdateStatus();
    // The row that was at the top is at the top again.
    if (topRow >= 0 && model_->rowCount() > 0) {
        // The old top row number is clamped: a list that was scrolled to row 120 and now has 50
        // rows scrolls to row 49.
        const int row = qMin(topRow, model_->rowCount() - 1);
        MainListView->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
    }
    ResizeColumns();
    NavigatorCaptionUpdate();
    UpdateFilterBar();
    // Listeners such as the description and preview are told the list was replaced.
    Q_EMIT refreshed();
}

void TDataBasePanel::ApplyChanges(const QList<qint64>& added, const QList<qint64>& changed,
                                  const QList<qint64>& removed) {
    // The typed search's rows are those of before the change.
    if (!added.isEmpty() || !changed.isEmpty() || !removed.isEmpty()) searchIndex_.Clear();
    QList<qint64> numbers = added + changed;
    // Past this many rows, moving them one by one costs more than reading all.
    constexpr qsizetype kMostRows = 2000;
    // Example: 1500 added or changed plus 600 removed is 2100, over 2000, so the whole list is
    // reread instead.
    if (numbers.size() + removed.size() > kMostRows) return RefreshList();
    if (numbers.isEmpty() && removed.isEmpty()) return;
    QVector<TListRow> rows;
    try {
        // Rows returns only the records the current filter shows; a read failure falls back to a
        // full refresh.
        rows = browser_.Rows(dm_, numbers);
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Changed records cannot be read; refreshing:" << e.text();
        return RefreshList();
    }
    QSet<qint64> shown;
    for (const TListRow& r : rows) shown.insert(r.Info.N);
    // A category may have lost its last record: one the touched rows showed, or any
    // when a touched record was not in the list (its old category is unknown).
    QStringList maybeEmptied;
    bool unseen = false;
    // Each touched record's current category in the list is a candidate for having been emptied.
    for (const qint64 n : numbers + removed) {
        const int row = model_->RowOfNumber(n);
        if (row < 0)
            unseen = true;
        else
            maybeEmptied << model_->Row(row).Info.Category;
    }
    // Any touched record not in the list means its old category is unknown, so every category is
    // checked.
    if (unseen) maybeEmptied = browser_.AllCategories;
    bool emptied = false;
    try {
        // On a read error emptied stays false and the navigator is left as it was.
        emptied = !dm_.Store().CategoriesNotCarried(maybeEmptied).isEmpty();
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "The categories left without records cannot be read:" << e.text();
    }
    // The changed records' categories, also of those the filter now hides.
    bool newCategory = false;
    if (!numbers.isEmpty()) {
        try {
            // A non-empty category not already known (ignoring case) means the navigator needs the
            // new name.
            for (const QString& category : dm_.Store().CategoriesOf(numbers))
                newCategory = newCategory ||
                              (!category.isEmpty() &&
                               !browser_.AllCategories.contains(category, Qt::CaseInsensitive));
        } catch (const EDbError& e) {
            qCWarning(lcBrowser) << "The changed records' categories cannot be read:" << e.text();
        }
    }
    if (newCategory || emptied) {
        // The navigator offers the new category and drops an emptied one; "All
        // categories" stays all of them.
        const bool all = browser_.Filter.CatList.size() == browser_.AllCategories.size() + 1;
        browser_.AllCategories = AllCategoriesOf(dm_);
        if (all) browser_.SelectAllCategories();
        NavigatorCaptionUpdate();
    }
    // Changed records the filter no longer shows leave the list just as removed ones do.
    QList<qint64> gone = removed;
    for (const qint64 n : numbers)
        if (!shown.contains(n)) gone << n;

    const QModelIndex top = MainListView->indexAt(QPoint(1, 1));
    const qint64 topNumber = top.isValid() ? model_->Row(top.row()).Info.N : -1;
    const int topRow = top.isValid() ? top.row() : -1;
    // Unlike top, the persistent index is updated by the model as rows move and is invalid once
    // its row is gone.
    const QPersistentModelIndex topKept(top);  // follows its row through the changes
    const QModelIndex current = MainListView->currentIndex();
    const qint64 currentNumber = current.isValid() ? model_->Row(current.row()).Info.N : -1;
    updating_ = true;
    // updating_ keeps the follow timer out while the model applies the rows.
    model_->ApplyRows(rows, gone);
    updating_ = false;
    UpdateStatus();
    // The top row keeps its record, unless that record itself moved.
    QSet<qint64> touched(numbers.begin(), numbers.end());
    for (const qint64 n : removed) touched.insert(n);
    // If the top record was itself touched, the old top row position is kept; otherwise the view
    // follows that record to wherever it now is.
    const int keepTop = touched.contains(topNumber) ? topRow : topKept.row();
    if (keepTop >= 0 && model_->rowCount() > 0)
        MainListView->scrollTo(model_->index(qMin(keepTop, model_->rowCount() - 1), 0),
                               QAbstractItemView::PositionAtTop);
    // The description and the preview follow a current record that changed or left.
    if (currentNumber >= 0 && touched.contains(currentNumber)) Q_EMIT refreshed();
}

void TDataBasePanel::FollowCatalogue() {
    // Commits from others arrive as changed and removed numbers; Everything asks for a full
    // refresh, and nothing is treated as added.
    if (!dm_.MainADOConnection.Connected()) return;
    const TCatalogueChanges c = feed_.Read(dm_.MainADOConnection);
    if (c.Everything) return RefreshList();
    ApplyChanges({}, c.Changed, c.Removed);
}

void TDataBasePanel::UpdateFilterBar() {
    const bool show = browser_.FilterBarVisible;
    // The checkboxes are synced from the filter only when the bar goes from hidden to shown, not
    // on every refresh.
    if (show && FilterToolbar->isHidden()) {
        MatchCheck->setChecked(browser_.Filter.ShowMatch);
        NotCheck->setChecked(browser_.Filter.ShowNot);
    }
    FilterToolbar->setVisible(show);
}

// The model fills the Info column from the checked mode's action.
void TDataBasePanel::FillInfoColumn() { model_->SetInfoMode(CheckedInfoMode()); }

void TDataBasePanel::UpdateStatus() {
    if (lost_) {
        // The first arg fills %1 with the row count, the second %2 with whole seconds: a 4000 ms
        // delay shows as 4 s.
        StatusLabel->setText(
            QString("The catalogue server cannot be reached (trying again, next in %2 s); the %1 "
                    "item(s) shown may be out of date.")
                .arg(model_->rowCount())
                .arg(retryMs_ / 1000));
        return;
    }
    // selectedRows counts whole selected rows, which matches the row-wise selection behaviour.
    const int selected = static_cast<int>(MainListView->selectionModel()->selectedRows().size());
    StatusLabel->setText(ListStatusText(model_->rowCount(), selected));
}

QString TDataBasePanel::SelectedRecordNumber() const {
    const QModelIndexList rows = MainListView->selectionModel()->selectedRows();
    if (rows.isEmpty()) return QString();
    const QModelIndex current = MainListView->currentIndex();
    // The current row wins when it is selected; otherwise the first selected row is used, so the
    // result is empty only when nothing is selected.
    const QModelIndex row =
        current.isValid() && MainListView->selectionModel()->isRowSelected(current.row())
            ? current
            : rows.first();
    return model_->data(row, TMainListModel::NumberRole).toString();
}

void TDataBasePanel::SetInfoMode(int mode) {
    // Each mode keeps its own width: the leaving mode's width is stored before the new mode's is
    // applied.
    const int old = model_->InfoColumnId();
    infoWidths_[old] = MainListView->columnWidth(1);
    if (QAction* a = InfoGroup->actions().value(mode)) a->setChecked(true);
    // A mode with no stored width (0 or less) starts at 50 px and is fitted by ResizeColumns; one
    // with a stored width keeps it.
    infoFits_ = infoWidths_[mode] <= 0;
    MainListView->setColumnWidth(1, infoWidths_[mode] > 0 ? infoWidths_[mode] : 50);
    FillInfoColumn();
    ResizeColumns();
}

void TDataBasePanel::CaptureViewState(TAppearance& a) const {
    a.InfoColumnId = model_->InfoColumnId();
    // One width per Info mode, eight in all, matching the eight mode items.
    for (int i = 0; i < 8; ++i) a.InfoColWidths[i] = infoWidths_[i];
    // The width in use counts as the stored width of its mode.
    a.InfoColWidths[a.InfoColumnId] = MainListView->columnWidth(1);
    a.SortAsc = model_->SortAsc;
    a.OldColumnToSort = model_->OldColumnToSort;
    a.ColumnToSort = model_->ColumnToSort;
    a.AllCategoriesShowAll = browser_.AllCategoriesShowAll;
}

// Restores sort, scope and Info column state in the same way as SetInfoMode, but from the stored
// appearance, then resorts the model.
void TDataBasePanel::ApplyViewState(const TAppearance& a) {
    for (int i = 0; i < 8; ++i) infoWidths_[i] = a.InfoColWidths[i];
    browser_.AllCategoriesShowAll = a.AllCategoriesShowAll;
    ShowAllBtn->setToolTip(a.AllCategoriesShowAll ? ShowAllAllItem->text()
                                                  : ShowAllCurrentItem->text());
    model_->SortAsc = a.SortAsc;
    model_->OldColumnToSort = a.OldColumnToSort;
    model_->ColumnToSort = a.ColumnToSort;
    model_->Resort();
    // The header's sort indicator is set from the model so it matches the restored order.
    MainListView->header()->setSortIndicator(
        model_->ColumnToSort, model_->SortAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (QAction* act = InfoGroup->actions().value(a.InfoColumnId)) act->setChecked(true);
    infoFits_ = infoWidths_[a.InfoColumnId] <= 0;
    MainListView->setColumnWidth(
        1, infoWidths_[a.InfoColumnId] > 0 ? infoWidths_[a.InfoColumnId] : 50);
    FillInfoColumn();
    ResizeColumns();
}

void TDataBasePanel::HeaderClick(int column) {
    // The model decides the new sort column and direction; the header only shows its result.
    model_->HeaderClick(column);
    MainListView->header()->setSortIndicator(
        model_->ColumnToSort, model_->SortAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Handles dragging and double-clicking the Info column's left edge, which the header cannot drag
// itself because the Title column stretches; returns true for events it consumes.
bool TDataBasePanel::InfoEdgeDrag(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    QHeaderView* header = MainListView->header();
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int x = qRound(mouse->position().x());
    // The Info column's left edge, in header viewport coordinates; the pointer counts as on it
    // within 4 px either side.
    const int edge = header->sectionViewportPosition(1);
    const bool onEdge = !header->isSectionHidden(1) && qAbs(x - edge) <= 4;
    // A double-click on the edge fits the column to what it shows, as in other lists.
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton && onEdge) {
        // infoFits_ is raised only for this one fit and lowered again, so later refreshes keep the
        // fitted width as the user's.
        infoFits_ = true;
        ResizeColumns();
        infoFits_ = false;
        return true;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && onEdge) {
        infoFits_ = false;  // the user sizes it from now on
        infoDragStartX_ = x;
        // The drag is measured from where it started, not from the last move, so rounding does not
        // accumulate.
        infoDragStartWidth_ = header->sectionSize(1);
        return true;
    }
    if (infoDragStartX_ >= 0 && type == QEvent::MouseMove) {
        // Dragging the left edge leftwards widens the column: from 100 px at x 400, moving to x
        // 370 gives 130 px, bounded so the Title column keeps at least the minimum section size.
        const int widest = header->viewport()->width() - header->minimumSectionSize();
        header->resizeSection(1, qBound(header->minimumSectionSize(),
                                        infoDragStartWidth_ - (x - infoDragStartX_), widest));
        return true;
    }
    if (infoDragStartX_ >= 0 && type == QEvent::MouseButtonRelease) {
        // -1 marks that no drag is under way.
        infoDragStartX_ = -1;
        return true;
    }
    // Plain hovering only switches the cursor to the split shape over the edge and back elsewhere.
    if (type == QEvent::MouseMove) {
        if (onEdge)
            header->viewport()->setCursor(Qt::SplitHCursor);
        else
            header->viewport()->unsetCursor();
    }
    // Events not consumed here go on to the header as usual.
    return false;
}

void TDataBasePanel::DblClick() {
    // The edit, open and preview commands come with the record commands.
    if (QAction* a = ListPopup->findChild<QAction*>(DblClickActionName(config_.DblClickAction)))
        if (a->isEnabled()) a->trigger();
}

// The panel's texts that follow the language: its command table's, with the Info column's title
// tied to its mode's item, plus the filter bar and the Title column.
std::vector<TTextSlot> TDataBasePanel::TextSlots() {
    std::vector<TTextSlot> slots = commands_->TextSlots();
    // The Info column's title is its mode's menu item.
    for (TTextSlot& s : slots)
        if (s.id >= 122011 && s.id <= 122018)
            s.set = [set = s.set, m = model_, mode = s.id - 122011](const QString& t) {
                set(t);
                m->SetInfoCaption(mode, t);
            };
    // SwapItem appears twice, once for its tooltip and once for its text.
    for (const TTextSlot& s : NamedTextSlots(*this, {{122024, "MatchCheck"},
                                                     {122025, "NotCheck"},
                                                     {122026, "SwapItem", TTextKind::Hint},
                                                     {122027, "SwapItem"},
                                                     {122063, "FilterLabel"}}))
        slots.push_back(s);
    slots.push_back({122028, model_, [m = model_](const QString& t) { m->SetTitleCaption(t); }});
    return slots;
}

void TDataBasePanel::NavigatorCaptionUpdate() {
    // The caption shows the chosen categories against all known ones, translated when a language
    // is loaded.
    NavItem->setText(NavigatorCaption(browser_.Filter.CatList, browser_.AllCategories, language_));
}

// The menu is cleared and rebuilt each time it opens, so it always lists the current categories
// and language.
void TDataBasePanel::RebuildNavigator() {
    QMenu* m = NavItem->menu();
    m->clear();
    // Every choice changes the filter, records it in history for Back and Forward, and rereads the
    // list.
    const auto pick = [this](const std::function<void()>& change) {
        change();
        browser_.PushHistory();
        RefreshList();
    };
    const auto text = [this](int id, const char* builtIn) {
        // Without a loaded language the built-in English text is used.
        return language_ ? language_->TextOr(id, builtIn) : QString(builtIn);
    };
    connect(m->addAction(text(122059, "All categories")), &QAction::triggered, this,
            [this, pick] { pick([this] { browser_.SelectAllCategories(); }); });
    m->addSeparator();
    connect(m->addAction(text(122060, "<uncategorised>")), &QAction::triggered, this,
            [this, pick] { pick([this] { browser_.SelectUncategorised(); }); });
    for (const QString& c : browser_.AllCategories)
        connect(m->addAction(c), &QAction::triggered, this,
                [this, pick, c] { pick([this, c] { browser_.SelectCategory(c); }); });
    m->addSeparator();
    connect(m->addAction(text(122061, "Select categories...")), &QAction::triggered, this, [this] {
        // The dialog edits a sorted copy; the filter and history change only when it is accepted.
        QStringList list = browser_.Filter.CatList;
        list.sort(Qt::CaseInsensitive);
        if (SelectCategories(browser_.AllCategories, list, this)) {
            browser_.Filter.CatList = list;
            browser_.PushHistory();
            RefreshList();
        }
    });
    // The menu is made as wide as the navigator button, less 2 px for its frame.
    m->setMinimumWidth(qMax(0, NavItem->width() - 2));
}

void TDataBasePanel::ShowAllClick() {
    // Show all changes the browser's filter by the stored scope; the list is then reread.
    browser_.ShowAll();
    RefreshList();
}

void TDataBasePanel::BackClick() {
    // Back and Forward reread the list only when there was a history step to move to.
    if (browser_.Back()) RefreshList();
}

void TDataBasePanel::ForwardClick() {
    if (browser_.Forward()) RefreshList();
}

}  // namespace pellmora
