/*
 * Connects the main window's record list to TRecordCommands. Each handler reads the selected rows'
 * record numbers through the list's selection and the list model, runs a command, and hands the
 * ListUpdate it returns to apply, which calls the window's RefreshList or ShowLastImported
 * callback. The rating, genre and category submenus are refilled or re-checked from the current
 * selection as they open. An event filter installed by AcceptFileDrops turns URL drops from
 * outside the list into imports. As the commands' host, it supplies the rename dialog, file
 * opening through xdg-open with failures passed back to Commands, and the optional folder-scan and
 * alias-check windows.
 */
#include "records/ui/RecordActions.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include "app/LanguageFile.h"
#include "browser/MainListModel.h"
#include "platform/Logging.h"
#include "records/ui/AddUnit.h"
#include "records/ui/EditDataUnit.h"
#include "records/ui/FileRenUnit.h"

namespace pellmora {

namespace {

// Menus that list many entries show twelve at a time and scroll.
void limitToTwelve(QMenu* menu) {
    // menu-scrollable lets the menu scroll once its content passes the maximum height.
    menu->setStyleSheet("QMenu { menu-scrollable: 1; }");
    // Twelve rows of font height plus 8 pixels each, plus 8: a 16-pixel font gives 12 * 24 + 8 =
    // 296 pixels.
    menu->setMaximumHeight(12 * (menu->fontMetrics().height() + 8) + 8);
}

}  // namespace

// Parented to window, so it and its actions go with the window. Commands gets *this as its host,
// so commands call back into renameFileDialog, openWithDefaultProgram and the other host methods
// below.
TRecordActions::TRecordActions(const TRecordServices& services, QAbstractItemView* list,
                               TMainListModel* model, QWidget* window)
    : QObject(window),
      Commands(services.dm, services.prompter, services.sourceDialogs, services.volumes, *this,
               services.programDir),
      list_(list),
      model_(model),
      window_(window) {
    RatingMenu = new QMenu("Set rating", window);
    RatingMenu->setObjectName("RatingMenu");
    const QList<QPixmap>& pictures = RatingImageList();
    // Each action carries its rating 0-5 as data so that RatingMenuShow can check the one matching
    // the selected record. Its icon is the chosen picture for that rating.
    for (int r = 0; r <= 5; ++r) {
        QAction* a = RatingMenu->addAction(QIcon(pictures.at(r)), QString());
        a->setObjectName(QString("Rating%1Item").arg(r));
        a->setData(r);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, r] { RatingClick(r); });
    }
    // The three submenus are filled or re-checked as they open, so they follow the selection at
    // that moment.
    connect(RatingMenu, &QMenu::aboutToShow, this, [this] { RatingMenuShow(); });

    GenreMenu = new QMenu("Set genre", window);
    GenreMenu->setObjectName("GenreMenu");
    limitToTwelve(GenreMenu);
    connect(GenreMenu, &QMenu::aboutToShow, this, [this] { GenreMenuShow(); });

    CategoryMenu = new QMenu("Set category", window);
    CategoryMenu->setObjectName("CategoryMenu");
    limitToTwelve(CategoryMenu);
    connect(CategoryMenu, &QMenu::aboutToShow, this, [this] { CategoryMenuShow(); });

    // Makes an action owned by this object; an empty keys string leaves it without a shortcut.
    // Doubled ampersands in the captions below show as one literal ampersand in a Qt menu.
    const auto item = [this](const char* name, const QString& caption, const char* keys) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        if (*keys) a->setShortcut(QKeySequence(keys));
        return a;
    };
    RenameFileItem = item("RenameFileItem", "Rename file on hard disk", "Shift+F2");
    CopyFilesItem = item("CopyFilesItem", "Copy files to...", "");
    MoveFilesItem = item("MoveFilesItem", "Move files on hard disk to...", "");
    DeleteFilesRecordsItem = item("DeleteFilesRecordsItem",
                                  "Delete record(s) && file(s) form hard disk", "Ctrl+Shift+Del");
    DeleteFilesPhantomItem =
        item("DeleteFilesPhantomItem", "Delete file(s) on hard disk && make records PHANTOM",
             "Ctrl+Del");
    connect(CopyFilesItem, &QAction::triggered, this,
            [this] { apply(Commands.CopyFilesTo(SelectedNumbers())); });
    connect(MoveFilesItem, &QAction::triggered, this,
            [this] { apply(Commands.MoveFilesTo(SelectedNumbers())); });
    connect(RenameFileItem, &QAction::triggered, this, [this] { RenameFileClick(); });
    connect(DeleteFilesRecordsItem, &QAction::triggered, this,
            [this] { DeleteFilesAndRecordsClick(); });
    connect(DeleteFilesPhantomItem, &QAction::triggered, this,
            [this] { DeleteFilesKeepPhantomClick(); });
}

// The processes started by OpenWithDesktop are children of this object, and their handlers call
// into Commands. Disconnecting them before the children are destroyed keeps those handlers from
// running on an object being torn down.
TRecordActions::~TRecordActions() {
    // Openers still waiting for their players go quietly; the players stay.
    for (QProcess* p : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) p->disconnect(this);
}

// Only these two updates do anything. Any other value, or an unset callback, leaves the list as it
// is.
void TRecordActions::apply(ListUpdate update) {
    if (update == ListUpdate::Refresh && RefreshList) RefreshList();
    if (update == ListUpdate::ShowLastImported && ShowLastImported) ShowLastImported();
}

QStringList TRecordActions::SelectedNumbers() const {
    QStringList out;
    if (!list_->selectionModel()) return out;
    // selectedRows() lists rows in the order they were selected; sorting by row gives list order,
    // so selecting row 5 and then row 2 yields row 2's number first.
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) out << model_->Row(i.row()).Info.Number();
    return out;
}

QStringList TRecordActions::SelectedCaptions() const {
    QStringList out;
    if (!list_->selectionModel()) return out;
    // Sorted the same way as SelectedNumbers, so for one selection the two lists line up index for
    // index.
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows) out << model_->Row(i.row()).Caption;
    return out;
}

QString TRecordActions::SelectedRecordNumber() const {
    QItemSelectionModel* sel = list_->selectionModel();
    if (!sel || !sel->hasSelection()) return QString();
    // The focused row wins when it is selected; otherwise the topmost selected row is used. With
    // rows 2 and 5 selected and the focus on unselected row 7, row 2's number is returned.
    const QModelIndex current = sel->currentIndex();
    if (current.isValid() && sel->isRowSelected(current.row(), QModelIndex()))
        return model_->Row(current.row()).Info.Number();
    const QStringList all = SelectedNumbers();
    return all.isEmpty() ? QString() : all.first();
}

// ---------------------------------------------------------------- handlers

void TRecordActions::ImportFileClick() { apply(Commands.ImportFile()); }

void TRecordActions::AddClick() { apply(Commands.Add()); }

void TRecordActions::EditClick() { apply(Commands.Edit(SelectedNumbers())); }

void TRecordActions::DeleteClick() {
    const QStringList numbers = SelectedNumbers();
    if (numbers.isEmpty()) return;
    apply(Commands.DeleteRecords(numbers));
}

void TRecordActions::RenameClick() {
    const QString number = SelectedRecordNumber();
    if (number.isEmpty()) return;
    // A number missing from the model gives row -1 and an empty caption for Rename.
    const int row = model_->RowOfNumber(number);
    QString caption = row >= 0 ? model_->Row(row).Caption : QString();
    Commands.Rename(number, caption);
    // The list shows the stored title (the old one when the write failed).
    if (RefreshList) RefreshList();
}

void TRecordActions::OpenClick() { Commands.Open(SelectedRecordNumber()); }

void TRecordActions::CodecInfoClick() { Commands.CodecInformation(SelectedRecordNumber()); }

void TRecordActions::CopyTitlesClick() { Commands.CopyTitles(SelectedCaptions()); }

void TRecordActions::SelectAllClick() {
    list_->selectAll();
    const QStringList numbers = SelectedNumbers();
    // Moving the current index to the first selected row with NoUpdate leaves the selection
    // untouched and makes SelectedRecordNumber return that row afterwards.
    if (!numbers.isEmpty())
        list_->selectionModel()->setCurrentIndex(
            model_->index(model_->RowOfNumber(numbers.first()), 0), QItemSelectionModel::NoUpdate);
}

void TRecordActions::InvertClick() {
    // With no rows, the range below would run from row 0 to row -1.
    if (model_->rowCount() == 0) return;
    const QItemSelection all(model_->index(0, 0),
                             model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
    // Toggle flips every cell of the rectangle over all rows and columns, so selected rows become
    // unselected and the others selected. The current index then moves to the topmost newly
    // selected row.
    list_->selectionModel()->select(all, QItemSelectionModel::Toggle);
    const QStringList numbers = SelectedNumbers();
    if (!numbers.isEmpty())
        list_->selectionModel()->setCurrentIndex(
            model_->index(model_->RowOfNumber(numbers.first()), 0), QItemSelectionModel::NoUpdate);
}

void TRecordActions::RenameFileClick() { apply(Commands.RenameFilesOnDisk(SelectedNumbers())); }

void TRecordActions::DeleteFilesAndRecordsClick() {
    apply(Commands.DeleteFilesAndRecords(SelectedNumbers()));
}

void TRecordActions::DeleteFilesKeepPhantomClick() {
    apply(Commands.DeleteFilesKeepPhantom(SelectedNumbers()));
}

void TRecordActions::RatingClick(int rating) {
    apply(Commands.SetRating(SelectedNumbers(), rating));
}

void TRecordActions::GenreClick(int genreId) {
    apply(Commands.SetGenre(SelectedNumbers(), genreId));
}

void TRecordActions::CategoryClick(int entry, const QString& text) {
    QString category = text;
    // Entry 0 asks for a new name and stops when the user declines; entry 1 stores an empty
    // category; any other entry uses text unchanged.
    if (entry == 0 && !Commands.AskNewCategory(category)) return;
    if (entry == 1) category.clear();
    apply(Commands.SetCategory(SelectedNumbers(), category));
}

void TRecordActions::FillOperationsMenu(QMenu* menu) {
    menu->addAction(RenameFileItem);
    menu->addAction(CopyFilesItem);
    menu->addAction(MoveFilesItem);
    menu->addSeparator();
    menu->addAction(DeleteFilesRecordsItem);
    menu->addAction(DeleteFilesPhantomItem);
}

// ---------------------------------------------------------------- submenus

void TRecordActions::RatingMenuShow() {
    const QStringList numbers = SelectedNumbers();
    // Only a single selected record gets a check. With none or several, rating is -1, which
    // matches no action's data 0-5, so every action is unchecked.
    const int rating = numbers.size() == 1 ? Commands.RatingOf(numbers.first()) : -1;
    for (QAction* a : RatingMenu->actions()) a->setChecked(a->data().toInt() == rating);
}

void TRecordActions::RebuildGenreMenu() {
    GenreMenu->clear();
    // Each action holds its genre id both as data, for the check in GenreMenuShow, and in its
    // lambda, for GenreClick.
    for (const TGenreEntry& e : Commands.GenreEntries()) {
        QAction* a = GenreMenu->addAction(e.first);
        a->setData(e.second);
        a->setCheckable(true);
        const int id = e.second;
        connect(a, &QAction::triggered, this, [this, id] { GenreClick(id); });
    }
}

void TRecordActions::GenreMenuShow() {
    // Cheap, and another catalogue may hold other genres.
    RebuildGenreMenu();
    const QStringList numbers = SelectedNumbers();
    const int genre = numbers.size() == 1 ? Commands.GenreOf(numbers.first()) : -1;
    bool marked = false;
    for (QAction* a : GenreMenu->actions()) {
        // Only the first action whose id matches is checked, so entries sharing an id get one
        // check. A negative genre, as with several records selected, checks none.
        const bool mark = !marked && genre >= 0 && a->data().toInt() == genre;
        a->setChecked(mark);
        marked = marked || mark;
    }
}

void TRecordActions::CategoryMenuShow() {
    // Two fixed entries come first and match CategoryClick's entries 0 and 1; each listed category
    // then passes entry 2 with its own name.
    CategoryMenu->clear();
    const QStringList categories = Categories ? Categories() : QStringList();
    const auto text = [this](int id, const char* builtIn) {
        // Without a Language, the built-in English text is shown.
        return Language ? Language->TextOr(id, builtIn) : QString(builtIn);
    };
    connect(CategoryMenu->addAction(text(122062, "Define new...")), &QAction::triggered, this,
            [this] { CategoryClick(0, QString()); });
    connect(CategoryMenu->addAction(text(122060, "<uncategorised>")), &QAction::triggered, this,
            [this] { CategoryClick(1, QString()); });
    for (const QString& c : categories)
        connect(CategoryMenu->addAction(c), &QAction::triggered, this,
                [this, c] { CategoryClick(2, c); });
}

void UpdateListPopup(QMenu* popup, bool rowSelected) {
    // The named actions are looked up anywhere below the popup and only enabled or disabled. The
    // popup's own submenu entries and their separator are hidden without a selected row, while the
    // operations submenu stays visible but disabled.
    for (const char* name :
         {"PopupEditItem", "PopupOpenItem", "PopupDeleteItem", "PopupCopyItem", "PopupRenameItem"})
        if (QAction* a = popup->findChild<QAction*>(name)) a->setEnabled(rowSelected);
    for (QAction* a : popup->actions()) {
        const QString name = a->objectName();
        if (name == "PopupRatingItem" || name == "PopupGenreItem" || name == "PopupCategoryItem" ||
            name == "PopupRatingSeparator")
            a->setVisible(rowSelected);
        if (name == "PopupOperationsItem") a->setEnabled(rowSelected);
    }
}

// ---------------------------------------------------------------- drops

void TRecordActions::AcceptFileDrops(QWidget* target) {
    // Installing this object as the target's event filter routes drag and drop events through
    // eventFilter before the target sees them.
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

// Any drop carrying URLs qualifies; what they point to is left to Commands.DropUrls.
bool TRecordActions::CanDrop(const QMimeData* mime) { return mime && mime->hasUrls(); }

void TRecordActions::DropMime(const QMimeData* mime) {
    if (!CanDrop(mime)) return;
    apply(Commands.DropUrls(mime->urls()));
}

namespace {

// A drag that started in the list (or the widget that holds it): its rows, not files.
bool fromTheListItself(const QObject* source, const QObject* target) {
    // A null source means the drag came from another application, so it is not from the list.
    // Widgets count as the same when either contains the other, as a list and its viewport do;
    // other objects must be identical.
    if (!source) return false;
    const auto* s = qobject_cast<const QWidget*>(source);
    const auto* t = qobject_cast<const QWidget*>(target);
    if (!s || !t) return source == target;
    return s == t || s->isAncestorOf(t) || t->isAncestorOf(s);
}

}  // namespace

bool TRecordActions::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. Returning true
            // consumes the event; returning false leaves it to the watched widget's own handling.
            auto* e = static_cast<QDragMoveEvent*>(event);
            // Rows dragged out of the list itself are not files to import; files
            // from another window of the program (the file browser) are.
            if (CanDrop(e->mimeData()) && !fromTheListItself(e->source(), watched)) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // Tested again here so that a drop refused on enter is not imported.
            if (!CanDrop(e->mimeData()) || fromTheListItself(e->source(), watched)) return false;
            e->setDropAction(Qt::CopyAction);
            e->accept();
            DropMime(e->mimeData());
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------- host

bool TRecordActions::renameFileDialog(QString& path) { return RenameFileDialog(path, window_); }

// The absolute path is what OpenWithDesktop needs, and Commands learns of a later failure through
// OpenFailed.
bool TRecordActions::openWithDefaultProgram(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return OpenWithDesktop(absolute, this, [this, absolute](const QString& reason) {
        Commands.OpenFailed(absolute, reason);
    });
}

bool OpenWithDesktop(const QString& absolute, QObject* owner,
                     const std::function<void(const QString& reason)>& failed) {
    // findExecutable searches PATH. When xdg-open is absent, opening falls back to
    // QDesktopServices, whose result is returned directly and has no later report.
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // A relative name would make a relative URL ("file:-x.avi") that openers misread.
    if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
    // The opener QDesktopServices would start, run here so that its failure (no
    // program for the type, a program that failed) reaches the user. It may wait
    // for the player; the player outlives it and Pellmora.
    auto* process = new QProcess(owner);
    // The temporary file is a child of the process, so it goes when the process is deleted, after
    // the finished handler has read it.
    auto* errors = new QTemporaryFile(process);
    errors->open();
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // A file, not a pipe: a player still writing to it after Pellmora has gone must not fail.
    process->setStandardErrorFile(errors->fileName());
    // Every finish deletes the process later. Only a normal exit with code 0 counts as success, so
    // a crashed opener also reaches failed, with its exit code and captured error output.
    QObject::connect(process, &QProcess::finished, owner,
                     [process, errors, absolute, failed](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && code == 0) return;
                         failed(OpenerFailure(absolute, code, errors->readAll()));
                     });
    QObject::connect(process, &QProcess::errorOccurred, owner,
                     [process, failed](QProcess::ProcessError e) {
                         // Only FailedToStart is handled here, because in that case Qt emits no
                         // finished signal; this handler then deletes the process and reports.
                         if (e != QProcess::FailedToStart) return;
                         process->deleteLater();
                         failed("xdg-open could not be started: " + process->errorString());
                     });
    process->start(opener, {absolute});
    // True means only that the start was requested; the outcome comes later through the handlers
    // above.
    return true;
}

QString NoOpenerReason() {
    return "No program for opening files was found on this system (xdg-open, of the "
           "xdg-utils package).";
}

QString OpenerFailure(const QString& path, int exitCode, const QByteArray& errorOutput) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // kind combines the MIME type's description in quotes with its name in parentheses.
    const QString kind = "\"" + type.comment() + "\" (" + type.name() + ")";
    // The opener's last words say best what went wrong.
    QString said;
    // Keeps the last non-empty line: error output "a\n\nb\n" gives said "b".
    for (const QByteArray& line : errorOutput.split('\n'))
        if (!line.trimmed().isEmpty()) said = QString::fromLocal8Bit(line.trimmed());
    QString why;
    // Exit code 3 returns at once without the opener's own words; other codes add said, when there
    // is any, on a new line after the reason.
    switch (exitCode) {
        case 2:
            why = "The file cannot be read.";
            break;
        case 3:
            // xdg-open found no program for the type, nor any fallback.
            return "No program is set up to open files of type " + kind + ".";
        default:
            why = "The program set up for files of type " + kind + " reported an error.";
            break;
    }
    return said.isEmpty() ? why : why + "\r\n" + said;
}

bool TRecordActions::openFolderScan(const QString& folder) {
    // Without an OpenFolderScan callback the request is only logged and reported as not done.
    if (OpenFolderScan) return OpenFolderScan(folder);
    qCWarning(lcRecords) << "the folder-scan window is not part of this build";
    return false;
}

int TRecordActions::chooseAddAction() {
    TdlgAdd dlg(window_);
    // Options whose windows this build lacks cannot be chosen.
    dlg.Option[aaFolder]->setEnabled(bool(OpenFolderScan));
    dlg.Option[aaAliases]->setEnabled(bool(CheckAliases));
    // Returns -1 when the dialog is cancelled; otherwise whichever option Chosen reports.
    return dlg.exec() == QDialog::Accepted ? dlg.Chosen() : -1;
}

void TRecordActions::checkAliases() {
    if (CheckAliases)
        CheckAliases();
    else
        qCWarning(lcRecords) << "the alias check is not part of this build";
}

}  // namespace pellmora
