/*
 * Shows a modal choice among four source kinds, each a row of an icon and a radio button whose
 * caption, enabled state and first check come from the SourceChoice. A click on an icon is caught
 * by the dialog's event filter on that label and routed to PictureClick, which checks and focuses
 * that kind's radio button. After the dialog closes, CheckedKind reads back the index of the
 * checked button.
 */
#include "ingest/ui/SelSrcFileUnit.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pellmora {

TdlgSelSourceFile::TdlgSelSourceFile(const SourceChoice& choice, QWidget* parent)
    : QDialog(parent) {
    setObjectName("dlgSelSourceFile");
    setWindowTitle("Select source...");
    // The network drive icon serves both the third and the fourth kind.
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_DriveHDIcon, QStyle::SP_DriveCDIcon,
                                             QStyle::SP_DriveNetIcon, QStyle::SP_DriveNetIcon};
    auto* grid = new QGridLayout;
    for (int k = 0; k < 4; ++k) {
        Picture[k] = new QLabel;
        Picture[k]->setPixmap(style()->standardIcon(icons[k]).pixmap(32, 32));
        Picture[k]->installEventFilter(this);
        Radio[k] = new QRadioButton(choice.captions[k]);
        Radio[k]->setEnabled(choice.enabled[k]);
        // If choice.checked lies outside 0..3, no button starts checked and CheckedKind returns -1
        // until the user picks one.
        Radio[k]->setChecked(k == choice.checked);
        grid->addWidget(Picture[k], k, 0);
        grid->addWidget(Radio[k], k, 1);
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

int TdlgSelSourceFile::CheckedKind() const {
    for (int k = 0; k < 4; ++k)
        if (Radio[k]->isChecked()) return k;
    return -1;
}

void TdlgSelSourceFile::PictureClick(int kind) {
    // A disabled kind cannot be chosen through its picture either, just as its radio button cannot
    // be clicked.
    if (!Radio[kind]->isEnabled()) return;
    Radio[kind]->setChecked(true);
    Radio[kind]->setFocus();
}

bool TdlgSelSourceFile::eventFilter(QObject* watched, QEvent* event) {
    // Only a mouse button release over a picture counts as a click; the event is then handed on to
    // the base filter rather than consumed here.
    if (event->type() == QEvent::MouseButtonRelease)
        for (int k = 0; k < 4; ++k)
            if (watched == Picture[k]) PictureClick(k);
    return QDialog::eventFilter(watched, event);
}

}  // namespace pellmora
