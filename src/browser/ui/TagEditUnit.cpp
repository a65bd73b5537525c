/*
 * Implements the tag properties dialog and the editor that runs it. Show loads a TTagEdit into the
 * fields, and Result reads the fields back into a new TTagEdit. updateOk enables OK only for a
 * non-empty, valid name with a picture selected. Descriptions are kept with CRLF line ends and are
 * edited with plain LF.
 */
#include "browser/ui/TagEditUnit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/TagStore.h"
#include "browser/ui/TagPictures.h"

namespace pellmora {

TdlgTagEdit::TdlgTagEdit(QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit),
      description_(new QPlainTextEdit),
      pictures_(new QListWidget),
      nameProblem_(new QLabel(kTagNameLineBreakMessage)) {
    setObjectName("dlgTagEdit");
    setWindowTitle("Tag properties...");
    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel("Tag Name (must be unique)");
    nameLabel->setBuddy(name_);
    layout->addWidget(nameLabel);
    layout->addWidget(name_);
    nameProblem_->setObjectName("NameProblem");
    nameProblem_->setVisible(false);
    layout->addWidget(nameProblem_);
    auto* descriptionLabel = new QLabel("Description");
    descriptionLabel->setBuddy(description_);
    layout->addWidget(descriptionLabel);
    description_->setTabChangesFocus(true);
    description_->setMaximumHeight(90);
    layout->addWidget(description_);

    pictures_->setViewMode(QListView::IconMode);
    pictures_->setIconSize(QSize(16, 16));
    pictures_->setGridSize(QSize(64, 40));
    pictures_->setMovement(QListView::Static);
    pictures_->setResizeMode(QListView::Adjust);
    pictures_->setSelectionMode(QAbstractItemView::SingleSelection);
    // One item per picture, so a row number is the same as a picture index.
    for (int i = 0; i < TagPictureCount(); ++i)
        pictures_->addItem(new QListWidgetItem(TagPicture(i), "Icon " + QString::number(i)));
    layout->addWidget(pictures_, 1);

    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name_, &QLineEdit::textChanged, this, &TdlgTagEdit::updateOk);
    connect(pictures_, &QListWidget::itemSelectionChanged, this, &TdlgTagEdit::updateOk);
    resize(360, 380);
}

void TdlgTagEdit::Show(const TTagEdit& tag) {
    name_->setText(tag.Name);
    name_->setEnabled(tag.NameEditable);
    // The editor works with LF, so CRLF is changed on the way in and changed back in Result.
    description_->setPlainText(QString(tag.Description).replace("\r\n", "\n"));
    pictures_->clearSelection();
    // item() gives null for an index out of range; in that case no picture is selected and OK
    // stays disabled until one is picked.
    if (QListWidgetItem* item = pictures_->item(tag.ImageIndex)) {
        item->setSelected(true);
        pictures_->setCurrentItem(item);
        pictures_->scrollToItem(item);
    }
    // Setting the text has already run updateOk, but the picture selection has changed since then.
    updateOk();
}

TTagEdit TdlgTagEdit::Result() const {
    TTagEdit t;
    t.Name = name_->text();
    t.Description = description_->toPlainText().replace('\n', "\r\n");
    const QList<QListWidgetItem*> selected = pictures_->selectedItems();
    // With no picture selected the index falls back to 0.
    t.ImageIndex = selected.isEmpty() ? 0 : pictures_->row(selected.first());
    // Whether the name can be edited is passed through unchanged from Show.
    t.NameEditable = name_->isEnabled();
    return t;
}

void TdlgTagEdit::updateOk() {
    const QString name = name_->text();
    // A pasted name may hold a line break; the dialog says why it cannot be taken.
    nameProblem_->setVisible(!IsValidTagName(name));
    // An empty name is refused here even if IsValidTagName would accept it.
    const bool nameOk = !name.isEmpty() && IsValidTagName(name);
    ok_->setEnabled(nameOk && !pictures_->selectedItems().isEmpty());
}

bool TQtTagEditor::EditTag(TTagEdit& tag) {
    TdlgTagEdit dlg(parent_);
    dlg.Show(tag);
    // On Cancel the caller's tag is left exactly as it was.
    if (dlg.exec() != QDialog::Accepted) return false;
    tag = dlg.Result();
    return true;
}

}  // namespace pellmora
