/*
 * Shows a dialog that asks for the database password twice and hands it to the catalogue
 * lifecycle. OK stays disabled until EditChange finds the two entries acceptable. Enter in the
 * first field moves to the second, and Enter there presses OK only while it is enabled. OkBtnClick
 * clears both fields, then closes, stays open or rejects by the lifecycle's answer.
 */
#include "catalogue/ui/SetPassUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/CatalogueLifecycle.h"

namespace pellmora {

TfrmSetPass::TfrmSetPass(TCatalogueLifecycle& lifecycle, Prompter& prompter, QWidget* parent)
    : QDialog(parent), lifecycle_(lifecycle), prompter_(prompter) {
    setObjectName("frmSetPass");
    setWindowTitle("Database password...");
    auto* header = new QLabel("Set database password...");
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    auto* text = new QLabel(
        "Setting database password require exclusive database \naccess. Please close other "
        "programs working with database.");
    const auto makeEdit = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet("lineedit-password-character: 8226");
        return e;
    };
    Pass1Edit = makeEdit("Pass1Edit");
    Pass2Edit = makeEdit("Pass2Edit");
    OkBtn = new QPushButton("&OK");
    OkBtn->setObjectName("OkBtn");
    OkBtn->setEnabled(false);
    // Neither button takes Enter by itself; the fields' return handlers decide what Enter does.
    OkBtn->setAutoDefault(false);
    CancelBtn = new QPushButton("&Cancel");
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Enter password:"), 0, 0);
    fields->addWidget(Pass1Edit, 0, 1);
    fields->addWidget(new QLabel("Re-enter password:"), 1, 0);
    fields->addWidget(Pass2Edit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(Pass1Edit, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(Pass2Edit, &QLineEdit::textChanged, this, [this] { EditChange(); });
    connect(Pass1Edit, &QLineEdit::returnPressed, this, [this] { Pass2Edit->setFocus(); });
    connect(Pass2Edit, &QLineEdit::returnPressed, this, [this] {
        if (OkBtn->isEnabled()) OkBtn->click();
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetPass::EditChange() {
    OkBtn->setEnabled(PasswordEntryAcceptable(Pass1Edit->text(), Pass2Edit->text()));
}

void TfrmSetPass::OkBtnClick() {
    const QString password = Pass1Edit->text();
    // The fields are emptied before the call, so no password stays in them whatever the outcome.
    Pass1Edit->clear();
    Pass2Edit->clear();
    switch (SetPasswordFromDialog(lifecycle_, prompter_, password)) {
        case TCatalogueLifecycle::SetPasswordDone:
            accept();
            break;
        // The dialog stays open so the user can close the other programs and try again.
        case TCatalogueLifecycle::SetPasswordNoExclusive:
            break;
        default:
            reject();
            break;
    }
}

}  // namespace pellmora
