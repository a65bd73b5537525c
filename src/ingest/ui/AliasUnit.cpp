/*
 * Implements the folder-scan window, which lists folders, scans them for files and imports the
 * ticked files into the catalogue. Alias mode shows the stored aliases under an Aliases root and
 * the fixed volumes under a System root. Single-folder mode asks for one folder and mask and scans
 * it once the window is shown. TFolderScan (scan_) scans and imports on the GUI thread and calls
 * back through hooks and OnProgress; the window updates the model there and pumps events, so Stop
 * and repaints keep working. busy_ blocks a second run and puts off closing until the current run
 * returns.
 */
#include "ingest/ui/AliasUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "ingest/MediaInfoDll6.h"
#include "platform/FileUtils.h"

namespace pellmora {

namespace {

// Pending messages run at most this often during a scan or an import, so that
// "Stop" is seen quickly without letting the event loop set the pace.
constexpr qint64 kMessagesEveryMs = 100;

}  // namespace

void TAliasTreeView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Qt's normal press handling runs first, then a left click is tested against the row's icon
    // area.
    const QModelIndex i = indexAt(event->position().toPoint());
    if (!i.isValid()) return;
    const QRect r = visualRect(i);
    // The icon area is the icon width plus 4 pixels of margin, or 16 pixels when no icon size is
    // set. A click there toggles a file's tick.
    const int iconWidth = (iconSize().isValid() ? iconSize().width() : 16) + 4;
    if (QRect(r.left(), r.top(), iconWidth, r.height()).contains(event->position().toPoint()))
        Q_EMIT iconClicked(i);
}

void TAliasTreeView::keyPressEvent(QKeyEvent* event) {
    // Space without modifiers is taken over to toggle the current file instead of going to Qt's
    // own handling; every other key goes to QTreeView.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Q_EMIT spacePressed(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

// The tree is not built here. BuildTree runs on the first show, and in single-folder mode that is
// when the folder prompt appears.
TfrmAlias::TfrmAlias(Mode mode, const QString& initialFolder, const TFolderScanServices& services,
                     QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      initialFolder_(initialFolder),
      s_(services),
      scan_(services.dm, services.prompter, services.volumes) {
    setObjectName("frmAlias");
    setWindowTitle("Aliases");
    // The widget deletes itself once closed. closeEvent refuses to close while busy_ is set,
    // because the running scan or import still uses its members.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    ToolBar = new QToolBar;
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* st = style();
    btnUpdate = ToolBar->addAction(st->standardIcon(QStyle::SP_BrowserReload), "Update");
    btnUpdate->setToolTip("Update aliases content");
    btnImport = ToolBar->addAction(st->standardIcon(QStyle::SP_ArrowDown), "Import");
    btnImport->setToolTip("Import selected items");
    btnStop = ToolBar->addAction(st->standardIcon(QStyle::SP_BrowserStop), "Stop");
    btnEdit = ToolBar->addAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), "Edit...");
    btnEdit->setToolTip("Edit aliases");

    tvAlias = new TAliasTreeView;
    tvAlias->setObjectName("tvAlias");
    tvAlias->setModel(&Model);
    tvAlias->setHeaderHidden(true);
    tvAlias->setUniformRowHeights(true);
    tvAlias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvAlias->setSelectionMode(QAbstractItemView::SingleSelection);
    tvAlias->setContextMenuPolicy(Qt::CustomContextMenu);

    EntryMenu = new QMenu(this);
    miUpdateItem = EntryMenu->addAction("&Update this item");
    miImportItem = EntryMenu->addAction("&Import this item");
    EntryMenu->addSeparator();
    miCheckAll = EntryMenu->addAction("Check all");
    miUncheckAll = EntryMenu->addAction("Uncheck all");
    FileMenu = new QMenu(this);
    miOpen = FileMenu->addAction("Open");
    miPreview = FileMenu->addAction("Preview");
    // A double-click on a file also calls PreviewSelected, the same as the file menu's default
    // action.
    FileMenu->setDefaultAction(miPreview);
    miProperties = FileMenu->addAction("Properties");

    StatusBar = new QStatusBar;
    StatusText = new QLabel;
    ProblemText = new QLabel;
    // A long path is shortened to the room there is, never widening the window.
    StatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ImportBar = new QProgressBar;
    ImportBar->setObjectName("ImportBar");
    ImportBar->setTextVisible(true);
    ImportBar->setMinimumWidth(220);
    ImportBar->hide();
    StatusBar->addWidget(StatusText, 1);
    StatusBar->addPermanentWidget(ImportBar);
    StatusBar->addPermanentWidget(ProblemText);
    StatusBar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(tvAlias, 1);
    layout->addWidget(StatusBar);

    connect(btnUpdate, &QAction::triggered, this, [this] { btnUpdateClick(); });
    connect(btnImport, &QAction::triggered, this, [this] { btnImportClick(); });
    connect(btnStop, &QAction::triggered, this, [this] { btnStopClick(); });
    connect(btnEdit, &QAction::triggered, this, [this] { btnEditClick(); });
    connect(miUpdateItem, &QAction::triggered, this, [this] { UpdateThisItem(); });
    connect(miImportItem, &QAction::triggered, this, [this] { ImportThisItem(); });
    connect(miCheckAll, &QAction::triggered, this, [this] { CheckAll(true); });
    connect(miUncheckAll, &QAction::triggered, this, [this] { CheckAll(false); });
    connect(miOpen, &QAction::triggered, this, [this] { OpenFile(); });
    connect(miPreview, &QAction::triggered, this, [this] { PreviewSelected(); });
    connect(miProperties, &QAction::triggered, this, [this] { ShowProperties(); });
    // A click on the icon and Space both go through IsFile, so only file rows toggle; roots and
    // entries ignore them.
    const auto toggle = [this](const QModelIndex& i) {
        if (Model.IsFile(i)) Model.ToggleFile(i);
    };
    connect(tvAlias, &TAliasTreeView::iconClicked, this, toggle);
    connect(tvAlias, &TAliasTreeView::spacePressed, this, toggle);
    connect(tvAlias, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (Model.IsFile(i)) PreviewSelected();
    });
    connect(tvAlias, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = tvAlias->indexAt(pos);
        if (!i.isValid()) return;
        // The clicked row is made current first, because the menu actions work on the current
        // index.
        tvAlias->setCurrentIndex(i);
        if (QMenu* m = MenuFor(i)) m->exec(tvAlias->viewport()->mapToGlobal(pos));
    });
    // Progress arrives synchronously from inside RunScan and ImportEntry, on this thread.
    scan_.OnProgress = [this](const TScanProgress& p) { onProgress(p); };
    // Starts in the idle state, with Stop hidden and the run actions enabled.
    setBusy(false);
}

// Asks the scanner to stop before the window's members go away.
TfrmAlias::~TfrmAlias() { scan_.Stop(); }

bool TfrmAlias::BuildTree() {
    // Rebuilds the whole tree for the current mode and resets the run state. It runs on the first
    // show and again after the alias list is accepted. It returns false only when the
    // single-folder prompt is cancelled or gives an empty folder.
    built_ = true;
    scan_.ClearStop();
    pendingScan_ = false;
    btnUpdate->setVisible(mode_ == AliasMode);
    btnEdit->setVisible(mode_ == AliasMode);
    btnImport->setVisible(true);
    btnStop->setVisible(false);
    if (mode_ == SingleFolderMode) {
        setWindowIcon(style()->standardIcon(QStyle::SP_DirIcon));
        QString folder;
        QString mask;
        bool subfolders = false;
        if (!s_.prompter.selectFolderWithMask("Import...", "Specify folder:", initialFolder_,
                                              folder, mask, subfolders) ||
            folder.isEmpty())
            return false;
        setWindowTitle("Import [" + folder + "]");
        Model.Clear();
        Model.AddTop(TAliasTreeModel::Node::Entry, folder, IconNotScanned,
                     TAliasInfo(folder, subfolders, mask, folder));
        // The scan itself runs from showEvent's queued call, after the window is on screen.
        pendingScan_ = true;
    } else {
        Model.Clear();
        TAliasTreeModel::Node* aliases =
            Model.AddTop(TAliasTreeModel::Node::Root, "Aliases", IconAliasesRoot);
        QList<TAliasInfo> stored;
        // If loading the aliases fails, the Aliases root stays empty and collapsed; the System
        // root is filled either way.
        if (LoadAliases(s_.dm, stored)) {
            for (const TAliasInfo& a : stored) Model.AddEntry(aliases, a, IconNotScanned);
            tvAlias->expand(Model.IndexOf(aliases));
        }
        TAliasTreeModel::Node* system =
            Model.AddTop(TAliasTreeModel::Node::Root, "System", IconSystemRoot);
        for (const TAliasInfo& e : FixedVolumeEntries(s_.volumes))
            Model.AddEntry(system, e, IconFixedDrive);
    }
    // closeEvent stores NewWndMaximize, so the window opens maximized if the last one was
    // maximized when closed.
    if (s_.config.NewWndMaximize) setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void TfrmAlias::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (built_) return;
    // Inside an MDI area the frame is the QMdiSubWindow, so that is what gets closed rather than
    // the inner widget.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    if (!BuildTree()) {
        // The close is queued, so it runs after showEvent has returned.
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
        return;
    }
    // A single-folder window scans its folder once, right after it is first shown.
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the scan starts, so the scan runs only once. processEvents
        // lets the window paint before the scan, which blocks the event loop.
        if (!pendingScan_) return;
        pendingScan_ = false;
        QCoreApplication::processEvents();
        btnUpdateClick();
    });
}

void TfrmAlias::closeEvent(QCloseEvent* event) {
    scan_.Stop();
    // Stored whether or not the close goes ahead. In an MDI area the maximized state belongs to
    // the subwindow frame, so that is checked too.
    s_.config.NewWndMaximize = isMaximized() || (parentWidget() && parentWidget()->isMaximized());
    if (busy_) {
        // The running scan or import ends at its next file; the window closes then.
        closePending_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmAlias::setBusy(bool busy) {
    busy_ = busy;
    btnStop->setVisible(busy);
    for (QAction* a : {btnUpdate, btnImport, btnEdit, miUpdateItem, miImportItem})
        a->setEnabled(!busy);
    // A close that was refused while busy is replayed once the run ends. It is queued, so it
    // happens only after the calling run method has returned.
    if (!busy && closePending_) {
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
    }
}

void TfrmAlias::CommitPending() {
    // A refused group fails the run's next import step, which tells the user.
    (void)scan_.CommitPending();
}

void TfrmAlias::setStatus(const QString& text) { StatusText->setText(text); }

void TfrmAlias::letMessagesRun(bool force) {
    // Throttled: without force it returns when less than kMessagesEveryMs have passed since the
    // last pump. A timer that was never started always lets the pump run.
    if (!force && sinceMessages_.isValid() && sinceMessages_.elapsed() < kMessagesEveryMs) return;
    // Nothing else may write while our group is open.
    // A refused group fails the run's next import step, which tells the user.
    (void)scan_.CommitPending();
    QCoreApplication::processEvents();
    // The timer restarts after the pump, so the interval counts from when events were last
    // handled.
    sinceMessages_.start();
}

namespace {

QString timeLeftText(qint64 seconds) {
    // Under a minute the time is shown in seconds, never below 1. Longer times are rounded up to
    // whole minutes: 61 s shows as 2 min, and 3700 s gives 62 minutes, shown as 1 h 2 min.
    if (seconds < 60) return QString("%1 s").arg(qMax<qint64>(1, seconds));
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 60) return QString("%1 min").arg(minutes);
    return QString("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

}  // namespace

void TfrmAlias::showImported(int done) {
    QString text = QString("%1 of %2").arg(done).arg(importTotal_);
    if (done > 0 && done < importTotal_) {
        // The remaining time is the elapsed time scaled by files left per file done. For example,
        // 10 of 40 done after 5000 ms gives 5000*30/10 = 15000 ms, shown as about 15 s left. No
        // estimate is shown at 0, where there is no rate yet, or once all files are done.
        const qint64 ms = importClock_.elapsed() * (importTotal_ - done) / done;
        text += ", about " + timeLeftText((ms + 999) / 1000) + " left";
    }
    ImportBar->setFormat(text);
    // A maximum of at least 1 keeps an empty import from showing Qt's busy indicator, and the
    // value is clamped to that maximum.
    ImportBar->setMaximum(qMax(1, importTotal_));
    ImportBar->setValue(qMin(done, qMax(1, importTotal_)));
}

void TfrmAlias::showProcessing(const QString& path) {
    const QString prefix = "Now processing: ";
    const QFontMetrics fm(StatusText->font());
    // The path is shortened in the middle to the label's width minus the prefix. If the label has
    // no width yet, the full path is used. The tooltip always holds the full path.
    const int room = StatusText->contentsRect().width() - fm.horizontalAdvance(prefix);
    setStatus(prefix + (room > 0 ? fm.elidedText(path, Qt::ElideMiddle, room) : path));
    StatusText->setToolTip(path);
}

void TfrmAlias::onProgress(const TScanProgress& p) {
    // The bar and the file follow every file, also those between two repaints.
    if (p.phase == TScanProgress::Importing) {
        showProcessing(p.path);
        // showImported gets the count from before this file, and only then does the counter move
        // on, so the bar shows finished files.
        showImported(importDone_++);
    }
    // Everything below is throttled by the same timer that letMessagesRun restarts.
    if (sinceMessages_.isValid() && sinceMessages_.elapsed() < kMessagesEveryMs) return;
    if (p.phase == TScanProgress::Waiting) {
        setStatus("Waiting for another import into this catalogue to end...");
    } else if (p.phase == TScanProgress::Importing) {
        if (importing_) {
            // importing_ is set only while ImportEntry runs. The whole entry's icons are
            // refreshed, and the view scrolls to the file being processed, found by a linear
            // search on its path.
            Model.FilesChanged(importing_);
            for (int i = 0; i < importing_->files.size(); ++i)
                if (importing_->files[i].path == p.path) {
                    tvAlias->scrollTo(Model.index(i, 0, Model.IndexOf(importing_)));
                    break;
                }
        }
    } else {
        setStatus(QString("Scanning %1 (%2)").arg(p.path).arg(p.done));
    }
    // The throttle was already checked above, so the pump is forced here.
    letMessagesRun(true);
}

QList<TAliasTreeModel::Node*> TfrmAlias::aliasEntries() const {
    QList<TAliasTreeModel::Node*> out;
    // In single-folder mode the only top node is the entry itself. In alias mode only the Aliases
    // root's children are returned, so the System volumes are reached only through the entry menu.
    if (Model.Tops().empty()) return out;
    TAliasTreeModel::Node* first = Model.Tops().front().get();
    if (mode_ == SingleFolderMode) return {first};
    for (const auto& c : first->children) out << c.get();
    return out;
}

TAliasTreeModel::Node* TfrmAlias::selectedEntry() const {
    TAliasTreeModel::Node* n = Model.NodeOf(tvAlias->currentIndex());
    // Roots and file rows give null, so the entry actions do nothing on them.
    return n && n->kind == TAliasTreeModel::Node::Entry ? n : nullptr;
}

QModelIndex TfrmAlias::selectedFile() const {
    const QModelIndex i = tvAlias->currentIndex();
    return Model.IsFile(i) ? i : QModelIndex();
}

void TfrmAlias::runUpdate(const QList<TAliasTreeModel::Node*>& entries, bool expandRoot) {
    // Scans the given entries through RunScan, which calls the hooks before and after each entry.
    // The hooks capture locals by reference, which holds only because RunScan calls them before it
    // returns.
    scan_.ClearStop();
    setBusy(true);
    problems_.clear();
    ProblemText->clear();
    StatusBar->show();
    setStatus("Ready.");
    setStatus("Initializing...");
    letMessagesRun(true);
    QList<TAliasInfo> infos;
    for (const TAliasTreeModel::Node* e : entries) infos << e->entry;
    bool expanded = false;
    TFolderScan::TEntryHooks hooks;
    int total = 0;
    // The expansion state is read before SetFiles replaces the entry's rows and is set again
    // afterwards, so the entry keeps the expansion it had.
    hooks.before = [&](int i) {
        Model.SetIcon(entries[i], IconScanning);
        expanded = tvAlias->isExpanded(Model.IndexOf(entries[i]));
    };
    hooks.after = [&](int i, QList<TFoundFile>& files, int fresh) {
        TAliasTreeModel::Node* entry = entries[i];
        // Listed, and imported, in the order of their paths.
        std::stable_sort(files.begin(), files.end(), [](const TFoundFile& a, const TFoundFile& b) {
            // Paths are ordered case-insensitively first. Paths that differ only in case fall back
            // to a case-sensitive comparison, so the order is total: "a.txt" comes before "B.txt",
            // and "A.txt" before "a.txt".
            const int c = a.path.compare(b.path, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.path < b.path;
        });
        Model.SetFiles(entry, files);
        // Each walk's problems are collected and shown together in ProblemText after the run.
        const QString problem = scan_.LastWalk().StatusLine();
        if (!problem.isEmpty()) problems_ << entry->entry.path + ": " + problem;
        tvAlias->setExpanded(Model.IndexOf(entry), expanded);
        Model.SetIcon(entry, IconScanned);
        // fresh is this entry's count of new files; the status line shows the running sum.
        total += fresh;
        setStatus(QString("New: %1").arg(total));
        letMessagesRun(true);
    };
    // A negative result from RunScan is shown as an error; the files listed so far stay in the
    // tree.
    if (scan_.RunScan(s_.config.ImportSens, infos, hooks) < 0) setStatus("Error.");
    if (!problems_.isEmpty()) ProblemText->setText(problems_.join("; "));
    setBusy(false);
    // In single-folder mode the folder's top node is expanded once the scan has filled it.
    if (expandRoot && !Model.Tops().empty()) tvAlias->expand(Model.IndexOf(Model.Tops()[0].get()));
}

void TfrmAlias::btnUpdateClick() {
    if (!busy_) runUpdate(aliasEntries(), mode_ == SingleFolderMode);
}

void TfrmAlias::UpdateThisItem() {
    if (TAliasTreeModel::Node* e = selectedEntry(); e && !busy_) runUpdate({e}, false);
}

int TfrmAlias::ImportEntry(TAliasTreeModel::Node* entry) {
    // The importing icon is set only on an entry that was scanned. importing_ lets onProgress
    // refresh this entry and scroll within it. A negative count means the import failed, and the
    // icon is then left as it was.
    if (entry->icon == IconScanned) Model.SetIcon(entry, IconImporting);
    importing_ = entry;
    const int n = scan_.ImportEntry(entry->files);
    importing_ = nullptr;
    Model.FilesChanged(entry);
    if (n < 0) return -1;
    Model.SetIcon(entry, IconImported);
    return n;
}

void TfrmAlias::runImport(const QList<TAliasTreeModel::Node*>& entries, bool single) {
    scan_.ClearStop();
    StatusBar->show();
    setBusy(true);
    int total = 0;
    bool failed = false;
    // Another import into the same server catalogue goes first; the window waits, Stop
    // ends the wait. The lock goes at the end of the run whatever happens.
    const auto unlock = qScopeGuard([this] { scan_.UnlockImports(); });
    // A Stop during the wait ends quietly with "Ready."; any other refusal shows "Error.". The
    // unlock guard still runs on this return.
    if (!scan_.LockImports()) {
        setStatus(scan_.StopRequested() ? "Ready." : "Error.");
        StatusBar->hide();
        setBusy(false);
        return;
    }
    scan_.BeginImport();
    importDone_ = importTotal_ = 0;
    for (const TAliasTreeModel::Node* e : entries)
        for (const TFoundFile& f : e->files) importTotal_ += f.ticked && !f.imported;
    importClock_.start();
    ImportBar->reset();
    ImportBar->show();
    showImported(0);
    // The guard hides the bar on every exit from here on, including the break below.
    const auto hideBar = qScopeGuard([this] {
        ImportBar->hide();
        StatusText->setToolTip(QString());
    });
    for (TAliasTreeModel::Node* e : entries) {
        // Stop is checked before each entry, and a failed entry ends the run.
        if (scan_.StopRequested()) break;
        const int n = ImportEntry(e);
        if (n < 0) {
            failed = true;
            break;
        }
        total += n;
        letMessagesRun(true);
    }
    // The bar is filled to the total only after a complete run with no failure, so a stopped run
    // shows where it stopped.
    if (!failed && !scan_.StopRequested()) showImported(importTotal_);
    scan_.EndImport();
    // A failure in a single-item import still shows "Ready."; in a full run it shows "Error.".
    setStatus(!single && failed ? "Error." : "Ready.");
    StatusBar->hide();
    // The host is told to show the last imported items after a stop or a failure as well.
    s_.host.ShowLastImported();
    setBusy(false);
    // The summary appears whenever no entry failed, a stopped run included.
    if (!failed)
        s_.prompter.message(QString("Importing process comleted.\rImported %1 items.").arg(total),
                            kAppTitle, MsgIcon::Information);
}

void TfrmAlias::btnImportClick() {
    if (!busy_) runImport(aliasEntries(), false);
}

void TfrmAlias::ImportThisItem() {
    if (TAliasTreeModel::Node* e = selectedEntry(); e && !busy_) runImport({e}, true);
}

void TfrmAlias::btnStopClick() { scan_.Stop(); }

void TfrmAlias::btnEditClick() {
    // Editing the aliases rebuilds the tree and drops the scan results, so it is refused during a
    // run and outside alias mode.
    if (busy_ || mode_ != AliasMode) return;
    // The tree is rebuilt only when the alias list dialog was accepted.
    if (s_.aliasDialogs.EditAliasList()) BuildTree();
}

void TfrmAlias::CheckAll(bool ticked) {
    // Works on a root or an entry; on a file row NodeOf is null and nothing happens.
    if (TAliasTreeModel::Node* n = Model.NodeOf(tvAlias->currentIndex()))
        Model.SetAllTicked(n, ticked);
}

void TfrmAlias::OpenFile() {
    const QModelIndex i = selectedFile();
    if (!i.isValid()) return;
    const QString path = Model.FullPath(i);
    // A file listed by an earlier scan may have gone since. In that case a warning is shown
    // instead of opening the missing path.
    if (fileExists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        s_.prompter.message("File not found:\n\r" + path, "Caution...", MsgIcon::Warning);
}

void TfrmAlias::PreviewSelected() {
    const QModelIndex i = selectedFile();
    // Preview runs only when the host offers it.
    if (i.isValid() && s_.host.CanPreview()) s_.host.PreviewFile(Model.FullPath(i));
}

void TfrmAlias::ShowProperties() {
    const QModelIndex i = selectedFile();
    if (i.isValid()) ShowMediaReport(s_.prompter, Model.FullPath(i));
}

QMenu* TfrmAlias::MenuFor(const QModelIndex& index) {
    if (Model.IsFile(index)) {
        // Preview is enabled or disabled each time the menu is built, following the host's current
        // ability.
        miPreview->setEnabled(s_.host.CanPreview());
        return FileMenu;
    }
    const TAliasTreeModel::Node* n = Model.NodeOf(index);
    // Roots get no menu, so a right-click on them shows nothing.
    return n && n->kind == TAliasTreeModel::Node::Entry ? EntryMenu : nullptr;
}

TfrmAlias* OpenFolderScanWindow(QMdiArea& area, TfrmAlias::Mode mode, const QString& folder,
                                const TFolderScanServices& services) {
    // Alias mode has only one window per MDI area: an existing one is activated and returned
    // instead of opening a second. Single-folder windows are always new.
    if (mode == TfrmAlias::AliasMode) {
        for (QMdiSubWindow* sub : area.subWindowList()) {
            auto* w = qobject_cast<TfrmAlias*>(sub->widget());
            if (w && w->WindowMode() == TfrmAlias::AliasMode) {
                area.setActiveSubWindow(sub);
                sub->raise();
                return w;
            }
        }
    }
    auto* w = new TfrmAlias(mode, folder, services);
    QMdiSubWindow* sub = area.addSubWindow(w);
    // The subwindow frame deletes itself on close, alongside the widget's own delete-on-close.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    return w;
}

}  // namespace pellmora
