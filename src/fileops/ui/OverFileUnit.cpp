/*
 * Builds the modal overwrite question: the existing file, the new one, an optional icon, an
 * optional compare link and up to three buttons. Each button stores its answer in answer_ before
 * closing the dialog. Ask builds a dialog on the stack, runs it with exec and returns that stored
 * answer. The compare link shows AdaptiveCrcCompareText for both files through the prompter.
 */
#include "fileops/ui/OverFileUnit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Prompter.h"

namespace pellmora {

TdlgOverwrite::TdlgOverwrite(const QString& existingFile, const QString& newFile, int iconKind,
                             bool showCompareLink, bool showContinue, Prompter& prompter,
                             QWidget* parent)
    : QDialog(parent), existing_(existingFile), new_(newFile), prompter_(prompter) {
    setObjectName("dlgOverwrite");
    setWindowTitle("Question...");
    setModal(true);
    IconImage = new QLabel;
    // SP_CustomBase marks "no icon": an iconKind outside 1 to 4 leaves the label empty.
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (iconKind) {
        case 1:
            pixmap = QStyle::SP_MessageBoxCritical;
            break;
        case 2:
            pixmap = QStyle::SP_MessageBoxWarning;
            break;
        case 3:
            pixmap = QStyle::SP_MessageBoxQuestion;
            break;
        case 4:
            pixmap = QStyle::SP_MessageBoxInformation;
            break;
        default:
            break;
    }
    if (pixmap != QStyle::SP_CustomBase)
        IconImage->setPixmap(style()->standardIcon(pixmap).pixmap(32, 32));
    IconImage->setAlignment(Qt::AlignTop);
    ExistingLabel = new QLabel(existingFile);
    NewLabel = new QLabel(newFile + "?");
    for (QLabel* l : {ExistingLabel, NewLabel})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CompareLink = new QLabel("<a href=\"compare\">compare adaptive CRC</a>");
    CompareLink->setVisible(showCompareLink);
    connect(CompareLink, &QLabel::linkActivated, this, [this] { CompareLinkClick(); });

    auto* text = new QVBoxLayout;
    text->addWidget(new QLabel("Overwrite file:"));
    text->addWidget(ExistingLabel);
    text->addWidget(new QLabel("with file:"));
    text->addWidget(NewLabel);
    text->addWidget(CompareLink);
    auto* top = new QHBoxLayout;
    top->addWidget(IconImage);
    top->addLayout(text, 1);

    OverwriteBtn = new QPushButton("&Overwrite");
    // Enter chooses Overwrite.
    OverwriteBtn->setDefault(true);
    ContinueBtn = new QPushButton("Continue");
    ContinueBtn->setVisible(showContinue);
    CancelBtn = new QPushButton("Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OverwriteBtn);
    buttons->addWidget(ContinueBtn);
    buttons->addWidget(CancelBtn);
    connect(OverwriteBtn, &QPushButton::clicked, this, [this] {
        // The answer is set before accept, since exec returns right after and Ask reads answer_.
        answer_ = 1;
        accept();
    });
    connect(ContinueBtn, &QPushButton::clicked, this, [this] {
        answer_ = 2;
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // Escape or the close button reject without touching answer_, which then stays 0, the same
        // as Cancel.
        answer_ = 0;
        reject();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    adjustSize();
    // Centred on the primary screen's free area; with no screen the position is left as it is.
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TdlgOverwrite::CompareLinkClick() {
    prompter_.message(AdaptiveCrcCompareText(existing_, new_), "Adaptive CRC compare...",
                      MsgIcon::Information);
}

int TdlgOverwrite::Ask(const QString& existingFile, const QString& newFile, int iconKind,
                       bool showCompareLink, bool showContinue, Prompter& prompter,
                       QWidget* parent) {
    TdlgOverwrite dlg(existingFile, newFile, iconKind, showCompareLink, showContinue, prompter,
                      parent);
    // exec's own result is not used; answer_ tells all three outcomes apart.
    dlg.exec();
    return dlg.Answer();
}

}  // namespace pellmora
