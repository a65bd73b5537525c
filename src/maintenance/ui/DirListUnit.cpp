/*
 * Edits the autofix folder list in a modal dialog whose list widget holds one folder per item.
 * Toolbar actions add, remove and reorder items and load or save the list as a text file through
 * DirListFromFileText and DirListFileText. A menu clears the list or drops entries that are not
 * directories. Folder and file choices go through the Prompter. Edit builds the dialog from a
 * list, runs it, and copies the items back into that list only when OK is pressed.
 */
#include "maintenance/ui/DirListUnit.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "maintenance/RecheckLogic.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {
// Shared by the load and save dialogs.
const char* const kListFilter = "Text files (*.txt);;All files (*)";
}

TfrmDirList::TfrmDirList(const QStringList& folders, Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    setObjectName("frmDirList");
    setWindowTitle("Edit directory list for autofix broken links...");
    resize(420, 300);
    ToolBar = new QToolBar;
    AddBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), "Add");
    RemoveBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_TrashIcon), "Remove");
    MoveUpBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_ArrowUp), "Move up");
    MoveDownBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_ArrowDown), "Move down");
    LoadBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), "Load");
    SaveBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), "Save");
    ListMenu = new QMenu("List", this);
    ClearItem = ListMenu->addAction("Clear");
    RemoveUnexistingItem = ListMenu->addAction("Remove unexisting");
    auto* listBtn = new QToolButton;
    listBtn->setText("List");
    listBtn->setMenu(ListMenu);
    listBtn->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(listBtn);

    DirList = new QListWidget;
    // setLines clears first, so both the constructor and a load replace the whole list.
    setLines(folders);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar);
    layout->addWidget(DirList, 1);
    layout->addWidget(buttons);

    connect(AddBtn, &QAction::triggered, this, [this] { AddBtnClick(); });
    connect(RemoveBtn, &QAction::triggered, this, [this] { RemoveBtnClick(); });
    connect(MoveUpBtn, &QAction::triggered, this, [this] { MoveBtnClick(-1); });
    connect(MoveDownBtn, &QAction::triggered, this, [this] { MoveBtnClick(1); });
    connect(LoadBtn, &QAction::triggered, this, [this] { LoadBtnClick(); });
    connect(SaveBtn, &QAction::triggered, this, [this] { SaveBtnClick(); });
    connect(ClearItem, &QAction::triggered, this, [this] { DirList->clear(); });
    connect(RemoveUnexistingItem, &QAction::triggered, this, [this] { RemoveUnexistingClick(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QStringList TfrmDirList::Lines() const {
    QStringList out;
    for (int i = 0; i < DirList->count(); ++i) out << DirList->item(i)->text();
    return out;
}

void TfrmDirList::setLines(const QStringList& lines) {
    DirList->clear();
    DirList->addItems(lines);
}

void TfrmDirList::AddBtnClick() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Folder;
    r.caption = "Select directory...";
    const QStringList chosen = prompter_.askFiles(r);
    // A cancelled or empty choice adds nothing.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    // With a current, selected row, the folder goes in at that row and pushes it down; otherwise
    // it is appended. With 3 items and row 1 selected, the new folder becomes item 1.
    const int at = DirList->currentRow() < 0 || DirList->selectedItems().isEmpty()
                       ? DirList->count()
                       : DirList->currentRow();
    DirList->insertItem(at, chosen.first());
    DirList->setCurrentRow(at);
}

void TfrmDirList::RemoveBtnClick() {
    const int row = DirList->currentRow();
    if (row < 0 || DirList->selectedItems().isEmpty()) return;
    // takeItem removes the item from the widget without freeing it, hence the delete.
    delete DirList->takeItem(row);
    // The selection moves to the item that took the removed one's place, or to the new last item
    // when the last one went.
    if (DirList->count() > 0) DirList->setCurrentRow(std::min(row, DirList->count() - 1));
}

void TfrmDirList::MoveBtnClick(int step) {
    const int row = DirList->currentRow();
    const int to = row + step;
    // Moves past either end are ignored: Move up on row 0 gives to = -1 and returns.
    if (row < 0 || to < 0 || to >= DirList->count()) return;
    QListWidgetItem* item = DirList->takeItem(row);
    DirList->insertItem(to, item);
    DirList->setCurrentRow(to);
}

void TfrmDirList::LoadBtnClick() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::OpenFile;
    r.caption = "Load directory list...";
    r.filter = kListFilter;
    const QStringList chosen = prompter_.askFiles(r);
    if (chosen.isEmpty()) return;
    QFile f(chosen.first());
    if (!f.open(QIODevice::ReadOnly)) {
        prompter_.message(f.errorString(), "Error...", MsgIcon::Error);
        return;
    }
    // A loaded file replaces the whole list; the bytes are decoded as UTF-8 and split into lines
    // by DirListFromFileText.
    setLines(DirListFromFileText(f.readAll()));
}

void TfrmDirList::SaveBtnClick() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::SaveFile;
    r.caption = "Save directory list...";
    r.filter = kListFilter;
    const QStringList chosen = prompter_.askFiles(r);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    QString path = chosen.first();
    // A name without an extension gets ".txt", so "list" is saved as "list.txt".
    if (QFileInfo(path).suffix().isEmpty()) path += ".txt";
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile f(path);
    const QByteArray data = DirListFileText(Lines());
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        prompter_.message(f.errorString(), "Error...", MsgIcon::Error);
}

void TfrmDirList::RemoveUnexistingClick() {
    // Walking from the end keeps a removal from shifting the indexes still to be checked.
    for (int i = DirList->count() - 1; i >= 0; --i)
        if (!QFileInfo(DirList->item(i)->text()).isDir()) delete DirList->takeItem(i);
}

bool TfrmDirList::Edit(QStringList& folders, Prompter& prompter, QWidget* parent) {
    TfrmDirList dlg(folders, prompter, parent);
    // On Cancel the caller's folders are left untouched.
    if (dlg.exec() != QDialog::Accepted) return false;
    folders = dlg.Lines();
    return true;
}

}  // namespace pellmora
