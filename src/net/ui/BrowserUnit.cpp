/*
 * A file-browser window with an address box, a toolbar, a folder tree in a dock, and a file area
 * that stacks a list view and a report view over one writable file model. Every navigation path
 * (tree click, address box, Up, activation, Backspace, Refresh) goes through SetLocation.
 * SetLocation roots both views at the folder, syncs the tree and keeps the address history.
 * SetViewStyle reshapes the list view or switches to the report page. Closing the window saves its
 * maximized state to the settings.
 */
#include "net/ui/BrowserUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "app/IniUnit.h"

namespace pellmora {

namespace {

// Items can be dragged out as copies; the views accept no drops.
void dragOut(QAbstractItemView* v) {
    v->setDragEnabled(true);
    v->setDragDropMode(QAbstractItemView::DragOnly);
    v->setDefaultDropAction(Qt::CopyAction);
}

}  // namespace

TfrmBrowser::TfrmBrowser(TIniConfig& config, const QString& startFolder, QWidget* parent)
    : QMainWindow(parent), config_(config) {
    setObjectName("frmBrowser");
    setWindowTitle("Browser");
    // As a plain widget flag, the main window can sit inside another window, such as an MDI frame.
    setWindowFlags(Qt::Widget);

    // The address box spans its bar.
    AddressBar = addToolBar("Address");
    AddressBar->setObjectName("AddressBar");
    AddressBar->setMovable(false);
    AddressBar->addWidget(new QLabel("Address: "));
    AddressBox = new QComboBox;
    AddressBox->setObjectName("AddressBox");
    AddressBox->setEditable(true);
    // Typed text is not added by the box; SetLocation keeps the list itself.
    AddressBox->setInsertPolicy(QComboBox::NoInsert);
    AddressBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AddressBar->addWidget(AddressBox);
    AddressBar->setContentsMargins(0, 0, 1, 0);
    // The break puts the Browser toolbar on its own row below the address.
    addToolBarBreak();

    ToolBar = addToolBar("Browser");
    ToolBar->setObjectName("BrowserToolbar");
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    UpBtn = ToolBar->addAction(QIcon::fromTheme("go-up"), "Up");
    UpBtn->setObjectName("UpBtn");
    RefreshBtn = ToolBar->addAction(QIcon::fromTheme("view-refresh"), "Refresh");
    RefreshBtn->setObjectName("RefreshBtn");
    FoldersBtn = ToolBar->addAction(QIcon::fromTheme("folder"), "Folders");
    FoldersBtn->setObjectName("FoldersBtn");
    FoldersBtn->setCheckable(true);
    FoldersBtn->setChecked(true);
    auto* views = new QMenu("Views", this);
    auto* group = new QActionGroup(this);
    IconsItem = views->addAction("Icons");
    ListItem = views->addAction("List");
    SmallIconsItem = views->addAction("Small Icons");
    ReportItem = views->addAction("Report");
    // styles follows the order of the action list, so each action maps to its own style.
    const ViewStyle styles[] = {Icons, List, SmallIcons, Report};
    int i = 0;
    for (QAction* a : {IconsItem, ListItem, SmallIconsItem, ReportItem}) {
        a->setCheckable(true);
        // The group makes the four view actions exclusive.
        group->addAction(a);
        const ViewStyle s = styles[i++];
        connect(a, &QAction::triggered, this, [this, s] { SetViewStyle(s); });
    }
    IconsItem->setChecked(true);
    auto* viewsBtn = new QToolButton;
    viewsBtn->setObjectName("ViewsBtn");
    viewsBtn->setText("Views");
    viewsBtn->setIcon(QIcon::fromTheme("view-list-icons"));
    viewsBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    viewsBtn->setMenu(views);
    // A click opens the menu at once.
    viewsBtn->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(viewsBtn);

    folderModel_ = new QFileSystemModel(this);
    // Only folders, hidden ones included, with no "." or "..".
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // Rooted at "/" so the tree covers the whole file system.
    folderModel_->setRootPath("/");
    FolderTree = new QTreeView;
    FolderTree->setObjectName("FolderTree");
    FolderTree->setModel(folderModel_);
    FolderTree->setHeaderHidden(true);
    // Only the name column stays visible in the tree.
    for (int c = 1; c < folderModel_->columnCount(); ++c) FolderTree->hideColumn(c);
    FolderTree->setRootIsDecorated(true);
    FolderTree->setItemsExpandable(true);
    dragOut(FolderTree);
    FoldersPanel = new QDockWidget("Folders", this);
    FoldersPanel->setObjectName("FoldersPanel");
    FoldersPanel->setWidget(FolderTree);
    addDockWidget(Qt::LeftDockWidgetArea, FoldersPanel);

    FileModel = new QFileSystemModel(this);
    FileModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    FileModel->setReadOnly(false);  // names are edited in place
    FileList = new QListView;
    FileList->setObjectName("FileList");
    FileReport = new QTreeView;
    FileReport->setObjectName("FileReport");
    FileReport->setRootIsDecorated(false);
    FileReport->setSortingEnabled(true);
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(FileList), static_cast<QAbstractItemView*>(FileReport)}) {
        v->setModel(FileModel);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Renaming starts on the platform's edit key or a click on an already selected item. Since
        // the model is writable, a rename changes the name on disk.
        v->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        dragOut(v);
        // Lets eventFilter turn Backspace into Up.
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::activated, this,
                [this](const QModelIndex& index) { openIndex(index); });
    }
    FileModel->sort(0);
    // The layout follows the list's size.
    FileList->setResizeMode(QListView::Adjust);
    // The stack's pages are the list first, then the report.
    stack_ = new QStackedWidget;
    stack_->addWidget(FileList);
    stack_->addWidget(FileReport);
    setCentralWidget(stack_);

    connect(UpBtn, &QAction::triggered, this, [this] { UpBtnClick(); });
    connect(RefreshBtn, &QAction::triggered, this, [this] { RefreshBtnClick(); });
    connect(FoldersBtn, &QAction::toggled, FoldersPanel, &QDockWidget::setVisible);
    connect(FoldersPanel, &QDockWidget::visibilityChanged, this, [this](bool on) {
        // Ignored while the window itself is hidden, so hiding the window does not uncheck the
        // Folders button.
        if (!isVisible()) return;
        FoldersBtn->setChecked(on);
    });
    connect(FolderTree, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { SetLocation(folderModel_->filePath(index)); });
    // A place chosen from the box's list, or typed and confirmed (a typed text
    // that is no item yet gives no activation of its own).
    connect(AddressBox, &QComboBox::textActivated, this,
            [this](const QString& text) { SetLocation(text); });
    connect(AddressBox->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SetLocation(AddressBox->currentText()); });

    SetViewStyle(Icons);
    // An empty start folder opens the home folder.
    SetLocation(startFolder.isEmpty() ? QDir::homePath() : startFolder);
}

QAbstractItemView* TfrmBrowser::FileView() const {
    // Every style except Report shows the list view.
    if (style_ == Report) return FileReport;
    return FileList;
}

void TfrmBrowser::SetLocation(const QString& folder) {
    // Separators are normalized and the path is cleaned, so " C:\a\..\b" becomes "C:/b". A path
    // that is not an existing folder leaves the location unchanged.
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(folder.trimmed())));
    if (!info.isDir()) return;
    location_ = info.absoluteFilePath();
    // Both views share the one model index of the folder as their root.
    const QModelIndex root = FileModel->setRootPath(location_);
    FileList->setRootIndex(root);
    FileReport->setRootIndex(root);
    // The tree uses its own model, so the folder needs a separate index there.
    const QModelIndex inTree = folderModel_->index(location_);
    FolderTree->setCurrentIndex(inTree);
    FolderTree->expand(inTree);
    FolderTree->scrollTo(inTree);
    // The address box keeps the places shown, the latest first.
    const int known = AddressBox->findText(location_);
    // Visiting A, B, then A again leaves the list as A, B.
    if (known >= 0) AddressBox->removeItem(known);
    AddressBox->insertItem(0, location_);
    AddressBox->setCurrentIndex(0);
}

void TfrmBrowser::UpBtnClick() {
    QDir dir(location_);
    // At the file system's root cdUp fails and nothing happens.
    if (dir.cdUp()) SetLocation(dir.absolutePath());
}

void TfrmBrowser::RefreshBtnClick() {
    // A model set to another root and back reads the folder again.
    const QString here = location_;
    FileModel->setRootPath(QString());
    location_.clear();
    SetLocation(here);
}

void TfrmBrowser::SetViewStyle(ViewStyle style) {
    style_ = style;
    QAction* const items[] = {IconsItem, ListItem, SmallIconsItem, ReportItem};
    // The array is indexed by the style's value, so it assumes the styles count 0 to 3 in the
    // order Icons, List, SmallIcons, Report. setChecked fires no triggered signal, so SetViewStyle
    // is not entered again.
    items[style]->setChecked(true);
    switch (style) {
        case Icons:
            FileList->setViewMode(QListView::IconMode);
            // Large icons sit in a fixed 110 by 80 grid, with long names wrapped.
            FileList->setIconSize(QSize(48, 48));
            FileList->setGridSize(QSize(110, 80));
            FileList->setWordWrap(true);
            FileList->setMovement(QListView::Static);
            break;
        case SmallIcons:
            FileList->setViewMode(QListView::ListMode);
            // Small icons fill rows left to right; List below fills columns top to bottom. Both
            // use the same 16-pixel icons and 200 by 22 grid.
            FileList->setFlow(QListView::LeftToRight);
            FileList->setWrapping(true);
            FileList->setIconSize(QSize(16, 16));
            FileList->setGridSize(QSize(200, 22));
            break;
        case List:
            FileList->setViewMode(QListView::ListMode);
            FileList->setFlow(QListView::TopToBottom);
            FileList->setWrapping(true);
            FileList->setIconSize(QSize(16, 16));
            FileList->setGridSize(QSize(200, 22));
            break;
        case Report:
            // Report only switches the stacked page.
            break;
    }
    // Set after the style-specific settings, so every style ends with fixed item positions and
    // dragging on.
    FileList->setMovement(QListView::Static);
    FileList->setDragEnabled(true);
    stack_->setCurrentWidget(style == Report ? static_cast<QWidget*>(FileReport) : FileList);
    // Skipped during construction, when there is no location yet. Otherwise the folder is read
    // again for the new layout.
    if (!location_.isEmpty()) RefreshBtnClick();
}

void TfrmBrowser::openIndex(const QModelIndex& index) {
    const QString path = FileModel->filePath(index);
    // Folders are entered; files open with the desktop's default application.
    if (FileModel->isDir(index))
        SetLocation(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TfrmBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Backspace on either file view goes up one folder and is consumed.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        // While a name is edited the keys go to the editor, not the view.
        if (qobject_cast<QAbstractItemView*>(watched)) {
            UpBtnClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmBrowser::closeEvent(QCloseEvent* event) {
    // When the window sits in an MDI frame, the frame's maximized state is the one saved.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    config_.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

}  // namespace pellmora
