/*
 * Asks for a new name for one file. The folder part of the given path is shown and stays fixed,
 * while the name part is edited in an editable combo box whose drop-down list is rebuilt from the
 * typed text each time it opens. Each time the dialog becomes active, part of the name is
 * selected, and OK is disabled while the name is empty. RenameFileDialog runs the dialog modally
 * and, on OK, writes the folder plus the typed name back into path.
 */
#include "records/ui/FileRenUnit.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "records/FileRenLogic.h"

namespace pellmora {

namespace {

// Rebuilds the list each time it drops down.
class RenameCombo : public QComboBox {
public:
    explicit RenameCombo(TfrmFileRename* owner) : owner_(owner) {}
    // Refilling just before Qt shows the popup makes the list follow whatever is typed at that
    // moment.
    void showPopup() override {
        owner_->RebuildList();
        QComboBox::showPopup();
    }

private:
    TfrmFileRename* owner_;
};

}  // namespace

TfrmFileRename::TfrmFileRename(const QString& path, QWidget* parent) : QDialog(parent) {
    setObjectName("frmFileRename");
    setWindowTitle("Rename file...");
    // Splits at the last slash: "/home/a/b.avi" gives cut 7, folder "/home/a/" and name "b.avi". A
    // path without a slash gives cut -1, an empty folder and the whole path as the name.
    const int cut = path.lastIndexOf('/');
    folder_ = path.left(cut + 1);
    oldName_ = path.mid(cut + 1);

    FolderLabel = new QLabel;
    FolderLabel->setMinimumWidth(360);
    // The label keeps 360 pixels and elides the middle of a longer folder; the tooltip carries the
    // full one.
    FolderLabel->setText(FolderLabel->fontMetrics().elidedText(folder_, Qt::ElideMiddle, 360));
    FolderLabel->setToolTip(folder_);
    NameCombo = new RenameCombo(this);
    NameCombo->setEditable(true);
    // NoInsert keeps Enter from adding the typed name to the list, so the list holds only what
    // RebuildList put there.
    NameCombo->setInsertPolicy(QComboBox::NoInsert);
    NameCombo->setEditText(oldName_);
    auto* buttons = new QDialogButtonBox;
    OpenBtn = buttons->addButton("&Open", QDialogButtonBox::ActionRole);
    OkBtn = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    OkBtn->setDefault(true);
    CancelBtn = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FolderLabel);
    layout->addWidget(NameCombo);
    layout->addWidget(buttons);

    // OK is disabled while the name is empty, so an empty name cannot be accepted with it.
    connect(NameCombo, &QComboBox::editTextChanged, this,
            [this](const QString& t) { OkBtn->setEnabled(!t.isEmpty()); });
    connect(OpenBtn, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder_ + oldName_)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    NameCombo->setFocus();
}

void TfrmFileRename::RebuildList() {
    const QString t = NameCombo->currentText();
    // clear() on an editable combo empties its edit text. Blocking signals keeps that passing
    // empty text from disabling OK, and setEditText then restores what was typed.
    NameCombo->blockSignals(true);
    NameCombo->clear();
    NameCombo->addItems(RenameListItems(t, oldName_));
    NameCombo->setEditText(t);
    NameCombo->blockSignals(false);
}

void TfrmFileRename::SelectNamePart() {
    if (QLineEdit* edit = NameCombo->lineEdit())
        edit->setSelection(0, RenameSelectionLength(edit->text()));
}

void TfrmFileRename::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Runs after the base handling and only when the dialog has just become the active window, so
    // the name part is selected again whenever the user comes back to it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) SelectNamePart();
}

bool RenameFileDialog(QString& path, QWidget* parent) {
    TfrmFileRename dlg(path, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    // The result is folder_ plus the combo's text as typed, with no check on the text beyond OK
    // being disabled while it is empty.
    path = dlg.Folder() + dlg.NameCombo->currentText();
    return true;
}

}  // namespace pellmora
