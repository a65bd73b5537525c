/*
 * Implements the alias list dialog and the Qt versions of the alias dialogs. The dialog works on
 * its own copy of the stored aliases. Showing it loads rows_ from the catalogue and mirrors each
 * alias into a tree row at the same index. Add, Remove and Edit change rows_ and the tree
 * together, and the numbers of removed aliases collect in removed_. Only accept writes both lists
 * back through SaveAliases, so Cancel leaves the catalogue as it was. TQtAliasDialogs opens both
 * dialogs modally and passes itself to the list dialog, so the list's Add and Edit reach the
 * properties dialog through the same interface.
 */
#include "ingest/ui/AliasListUnit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "ingest/ui/AliasPropUnit.h"

namespace pellmora {

// Only the widgets are built here; the rows come from FormShow when the dialog is shown. The Path
// column stretches with the window, while Name and Mask keep their fixed widths.
TfrmAliasList::TfrmAliasList(TMainDataModule& dm, Prompter& prompter, TAliasDialogs& dialogs,
                             QWidget* parent)
    : QDialog(parent), dm_(dm), prompter_(prompter), dialogs_(dialogs) {
    setObjectName("frmAliasList");
    setWindowTitle("Edit aliases...");
    resize(560, 300);
    List = new QTreeWidget;
    List->setRootIsDecorated(false);
    List->setColumnCount(4);
    List->setHeaderLabels({"Name", "Path", "Mask", "Include subdirs"});
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setAllColumnsShowFocus(true);
    List->setStyleSheet("QTreeView::item { border: 1px solid palette(midlight); }");
    List->header()->setStretchLastSection(false);
    List->header()->resizeSection(0, 100);
    List->header()->resizeSection(2, 70);
    List->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    AddBtn = new QPushButton("Add");
    AddBtn->setToolTip("Add alias");
    AddBtn->setShortcut(QKeySequence(Qt::Key_Insert));
    RemoveBtn = new QPushButton("Remove");
    RemoveBtn->setToolTip("Remove alias");
    RemoveBtn->setShortcut(QKeySequence(Qt::Key_Delete));
    EditBtn = new QPushButton("Edit");
    EditBtn->setToolTip("Edit alias");
    EditBtn->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // Alt+Return is the Edit button's own shortcut. This extra shortcut covers Alt with the keypad
    // Enter key, which Qt reports as Key_Enter, and leads to the same handler.
    auto* enterEdit = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Enter), this);
    // With auto-default off, a tool button that has focus does not become the default button, so
    // Enter still goes to OK.
    for (QPushButton* b : {AddBtn, RemoveBtn, EditBtn}) b->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox;
    OkBtn = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    OkBtn->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);

    auto* tools = new QHBoxLayout;
    tools->addWidget(AddBtn);
    tools->addWidget(RemoveBtn);
    tools->addWidget(EditBtn);
    tools->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(List);
    layout->addWidget(buttons);

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(enterEdit, &QShortcut::activated, this, [this] { EditBtnClick(); });
    connect(List, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
    connect(List, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // accepted is routed to the overridden accept, so OK saves before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAliasList::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Only a show requested by the program reloads the rows, so edits made so far are kept.
void TfrmAliasList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// The same filter as in showEvent. A hide requested by the program drops the working rows, but
// removed_ is kept until the next FormShow, so Removed() still answers after the dialog has
// closed.
void TfrmAliasList::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        rows_.clear();
        List->clear();
    }
}

// Rebuilds the working copy from the catalogue. Each item is added empty and then filled by its
// index, which keeps tree row i paired with rows_[i]; every later edit relies on that pairing.
void TfrmAliasList::FormShow() {
    removed_.clear();
    List->clear();
    LoadAliases(dm_, rows_);
    for (int i = 0; i < rows_.size(); ++i) {
        List->addTopLevelItem(new QTreeWidgetItem);
        fillRow(i);
    }
    // Making the first row current enables Edit and Remove at once; with no aliases both stay
    // disabled.
    if (!rows_.isEmpty()) List->setCurrentItem(List->topLevelItem(0));
    UpdateButtons();
}

void TfrmAliasList::fillRow(int row) {
    QTreeWidgetItem* item = List->topLevelItem(row);
    const TAliasInfo& a = rows_[row];
    item->setText(0, a.name);
    item->setText(1, a.path);
    item->setText(2, a.mask);
    item->setText(3, a.subfolders ? "yes" : "no");
}

void TfrmAliasList::UpdateButtons() {
    // A current item that is not selected, as after the selection is cleared, does not count. The
    // buttons therefore follow the visible highlight.
    const bool selected = List->currentItem() && List->currentItem()->isSelected();
    RemoveBtn->setEnabled(selected);
    EditBtn->setEnabled(selected);
}

void TfrmAliasList::AddBtnClick() {
    // A new alias starts with empty text fields, subfolders off and the mask "*.*". If the
    // properties dialog is cancelled, nothing is added.
    TAliasInfo a(QString(), false, "*.*", QString());
    if (!dialogs_.EditAliasProperties("Create new alias...", a)) return;
    rows_ << a;
    List->addTopLevelItem(new QTreeWidgetItem);
    fillRow(static_cast<int>(rows_.size()) - 1);
    UpdateButtons();
}

void TfrmAliasList::RemoveBtnClick() {
    const int row = List->indexOfTopLevelItem(List->currentItem());
    // Returns when there is no current row or when Remove is disabled, for example when the method
    // is called directly with nothing selected.
    if (row < 0 || !RemoveBtn->isEnabled()) return;
    if (prompter_.message("Delete alias \"" + rows_[row].name + "\"?", "Confirm...",
                          MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return;
    // Only the number is recorded here; the catalogue row itself goes only when SaveAliases runs
    // on OK. The tree item is taken out at the same index, so the tree stays paired with rows_.
    removed_ << rows_[row].number;
    rows_.removeAt(row);
    delete List->takeTopLevelItem(row);
    UpdateButtons();
}

void TfrmAliasList::EditBtnClick() {
    const int row = List->indexOfTopLevelItem(List->currentItem());
    if (row < 0 || !EditBtn->isEnabled()) return;
    // The properties dialog writes into rows_[row] only when it is accepted, so the tree row is
    // refilled only then.
    if (dialogs_.EditAliasProperties("Edit alias...", rows_[row])) fillRow(row);
}

void TfrmAliasList::accept() {
    // Writes the kept rows and the removed numbers before closing. Cancel goes to reject, which
    // writes nothing.
    SaveAliases(dm_, rows_, removed_);
    QDialog::accept();
}

bool TQtAliasDialogs::EditAliasList() {
    // Passes *this as the dialogs, so the list's Add and Edit open their properties dialog through
    // EditAliasProperties below.
    TfrmAliasList dlg(dm_, prompter_, *this, parent_);
    return dlg.exec() == QDialog::Accepted;
}

bool TQtAliasDialogs::EditAliasProperties(const QString& caption, TAliasInfo& alias) {
    // The alias is changed only when the dialog is accepted; a cancel leaves it untouched.
    TfrmAliasProp dlg(caption, alias, prompter_, parent_);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace pellmora
