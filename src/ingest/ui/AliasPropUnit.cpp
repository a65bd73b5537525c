/*
 * Implements the dialog that edits one alias. It holds a reference to the caller's TAliasInfo and
 * fills its controls from it. OK stays enabled only while AliasPropertiesComplete accepts the
 * name, path and mask texts. The controls are copied back into the alias only in accept, so a
 * cancelled dialog leaves the alias as it was.
 */
#include "ingest/ui/AliasPropUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Prompter.h"

namespace pellmora {

TfrmAliasProp::TfrmAliasProp(const QString& caption, TAliasInfo& alias, Prompter& prompter,
                             QWidget* parent)
    : QDialog(parent), alias_(alias), prompter_(prompter) {
    setObjectName("frmAliasProp");
    setWindowTitle(caption);
    NameEdit = new QLineEdit(alias.name);
    PathEdit = new QLineEdit(alias.path);
    PathEdit->setMinimumWidth(320);
    BrowseBtn = new QPushButton("&Browse");
    BrowseBtn->setAutoDefault(false);
    MaskCombo = new QComboBox;
    MaskCombo->setEditable(true);
    // The combo is editable, so the suggestions only give a starting list. A typed mask becomes
    // the current text, and setCurrentText shows the alias's own mask even when it is not in the
    // list.
    MaskCombo->addItems(AliasMaskSuggestions());
    MaskCombo->setMaxVisibleItems(16);
    MaskCombo->setCurrentText(alias.mask);
    SubdirsCheck = new QCheckBox("Include subdirectories");
    SubdirsCheck->setChecked(alias.subfolders);
    auto* buttons = new QDialogButtonBox;
    OkBtn = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    OkBtn->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(PathEdit);
    pathRow->addWidget(BrowseBtn);
    auto* form = new QFormLayout;
    form->addRow("Name:", NameEdit);
    form->addRow("Path:", pathRow);
    form->addRow("Mask:", MaskCombo);
    form->addRow(SubdirsCheck);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(NameEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(PathEdit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(MaskCombo, &QComboBox::currentTextChanged, this, [this] { UpdateOk(); });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAliasProp::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets OK's first state from the values passed in; the connections above react only to later
    // changes.
    UpdateOk();
}

void TfrmAliasProp::UpdateOk() {
    OkBtn->setEnabled(
        AliasPropertiesComplete(NameEdit->text(), PathEdit->text(), MaskCombo->currentText()));
}

void TfrmAliasProp::BrowseBtnClick() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Folder;
    r.caption = "Select folder...";
    // The folder prompt starts at whatever the path field holds, even when that text is not a
    // valid folder.
    r.folder = PathEdit->text();
    const QStringList chosen = prompter_.askFiles(r);
    // An empty result, as on cancel, leaves the path unchanged. Setting the text runs UpdateOk
    // through textChanged.
    if (!chosen.isEmpty()) PathEdit->setText(chosen.first());
}

void TfrmAliasProp::accept() {
    // Checks OK's rule again, so an incomplete alias is not written when accept is reached by any
    // other route.
    if (!OkBtn->isEnabled()) return;
    alias_.name = NameEdit->text();
    alias_.path = PathEdit->text();
    alias_.mask = MaskCombo->currentText();
    alias_.subfolders = SubdirsCheck->isChecked();
    QDialog::accept();
}

}  // namespace pellmora
