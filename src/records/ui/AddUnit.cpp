/*
 * Shows a modal choice among five import actions as radio buttons and reports which one was picked
 * as an index from 0 to 4. The constructor builds the radio group and keeps Next disabled until
 * some option is checked. It ties Next to accept and Cancel to reject. Choose runs the dialog and
 * reads Chosen only when the dialog was accepted.
 */
#include "records/ui/AddUnit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pellmora {

TdlgAdd::TdlgAdd(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgAdd");
    setWindowTitle("Import...");
    auto* group = new QGroupBox("Select action");
    group->setObjectName("ActionGroup");
    auto* v = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(this);
    const char* captions[] = {"Create blank record", "Import file", "Import folder",
                              "Import Compact Disk", "Check Aliases"};
    // Each button's id in the group equals its index in Option, which is the number Chosen
    // returns; the count of five matches both the captions array and the size of Option.
    for (int i = 0; i < 5; ++i) {
        Option[i] = new QRadioButton(captions[i]);
        Option[i]->setObjectName(QString("Option%1").arg(i));
        buttons->addButton(Option[i], i);
        v->addWidget(Option[i]);
    }
    NextBtn = new QPushButton("&Next");
    NextBtn->setObjectName("NextBtn");
    NextBtn->setDefault(true);
    NextBtn->setEnabled(false);
    CancelBtn = new QPushButton("Cancel");
    CancelBtn->setObjectName("CancelBtn");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(NextBtn);
    row->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(row);
    // idToggled fires when a button goes off as well as when another goes on, and Chosen is asked
    // each time, so Next is enabled as soon as any option is checked.
    connect(buttons, &QButtonGroup::idToggled, this,
            [this] { NextBtn->setEnabled(Chosen() >= 0); });
    connect(NextBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int TdlgAdd::Chosen() const {
    for (int i = 0; i < 5; ++i)
        if (Option[i]->isChecked()) return i;
    return -1;
}

int TdlgAdd::Choose(QWidget* parent) {
    TdlgAdd dlg(parent);
    // Cancel or closing the window gives -1, even when an option was checked.
    return dlg.exec() == QDialog::Accepted ? dlg.Chosen() : -1;
}

}  // namespace pellmora
