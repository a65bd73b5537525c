/*
 * Runs the catalogue import dialog: the user picks a .pmc file, chooses what to import, and Start
 * hands the choice to the member TCatalogueImporter, which reports back through the callbacks set
 * in the constructor. Because OnBusy pumps the event loop, clicks and close requests arrive while
 * Start() is still running; reject and closeEvent check Running() so that Cancel becomes a stop
 * request and closing is ignored during an import. In upgrade mode the source comes fixed from the
 * request, the choice widgets are hidden, and their defaults (records and tags, with aliases) are
 * what Start uses.
 */
#include "catalogue/ui/ImportUnit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "catalogue/CatalogueDialogs.h"

namespace pellmora {

TfrmImportCatalog::TfrmImportCatalog(TMainDataModule& dm, Prompter& prompter,
                                     const CatalogueImportRequest* upgrade, QWidget* parent)
    : QDialog(parent), prompter_(prompter), importer_(dm, prompter) {
    setObjectName("frmImportCatalog");
    setWindowTitle("Import DataBase...");

    SelectFileBtn = new QPushButton("Select DataBase file");
    FileLabel = new QLabel;
    FileLabel->setMinimumWidth(360);
    MessageLabel = new QLabel;
    MessageLabel->setWordWrap(true);
    MessageLabel->hide();
    RecordsOnlyRadio = new QRadioButton("Import video records only");
    TagsOnlyRadio = new QRadioButton("Import tags only");
    RecordsAndTagsRadio = new QRadioButton("Import records and tags (recommended)");
    RecordsAndTagsRadio->setChecked(true);
    AliasesCheck = new QCheckBox("Import also aliases");
    AliasesCheck->setChecked(true);
    ProgressBar = new QProgressBar;
    ProgressBar->setEnabled(false);
    ProgressBar->setValue(0);
    StatusLabel = new QLabel;
    StartBtn = new QPushButton("&Start");
    StartBtn->setDefault(true);
    CancelBtn = new QPushButton("&Cancel");
    // Enter starts the import; it never reopens the file chooser.
    SelectFileBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(SelectFileBtn);
    fileRow->addWidget(FileLabel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(StartBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(MessageLabel);
    layout->addWidget(RecordsOnlyRadio);
    layout->addWidget(TagsOnlyRadio);
    layout->addWidget(RecordsAndTagsRadio);
    layout->addWidget(AliasesCheck);
    layout->addWidget(ProgressBar);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    importer_.OnStatus = [this](const QString& s) { StatusLabel->setText(s); };
    importer_.OnProgress = [this](int pos, int max) {
        // A maximum of 0 would turn the bar into a busy indicator; with at least 1, a report of
        // (0, 0) shows an empty bar instead.
        ProgressBar->setMaximum(qMax(max, 1));
        ProgressBar->setValue(pos);
    };
    importer_.OnProgressEnabled = [this](bool on) { ProgressBar->setEnabled(on); };
    // The dialog stays responsive; Start, Cancel and closing wait while the import runs.
    importer_.OnBusy = [] { QCoreApplication::processEvents(); };

    connect(SelectFileBtn, &QPushButton::clicked, this, [this] { SelectFileBtnClick(); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmImportCatalog::reject);

    // Choices and Start stay disabled until SetSource receives a path; the upgrade branch below
    // enables only Start.
    EnableChoices(false);
    if (upgrade) {
        importer_.SourcePath = upgrade->sourcePath;
        StatusLabel->setText(upgrade->sourcePath);
        // The request's text may use \r\n breaks; they become \n for the label.
        MessageLabel->setText(QString(upgrade->message).replace("\r\n", "\n"));
        MessageLabel->show();
        SelectFileBtn->hide();
        FileLabel->hide();
        RecordsOnlyRadio->hide();
        TagsOnlyRadio->hide();
        RecordsAndTagsRadio->hide();
        AliasesCheck->hide();
        // Start is enabled because the source is already fixed; the hidden choices keep their
        // defaults, so StartBtnClick reads RecordsAndTags with aliases on.
        StartBtn->setEnabled(true);
    }
    adjustSize();
    // Fixing the size to the hint after adjustSize stops resizing; in upgrade mode the hidden
    // widgets take no room in that size.
    setFixedSize(sizeHint());
}

void TfrmImportCatalog::EnableChoices(bool on) {
    RecordsOnlyRadio->setEnabled(on);
    TagsOnlyRadio->setEnabled(on);
    RecordsAndTagsRadio->setEnabled(on);
    AliasesCheck->setEnabled(on);
    StartBtn->setEnabled(on);
}

void TfrmImportCatalog::SetSource(const QString& path) {
    // An empty path changes nothing, so the previous source and the enabled state stay as they
    // were.
    if (path.isEmpty()) return;
    importer_.SourcePath = path;
    // The path is shortened in the middle to the label's current width, so both its start and the
    // file name stay visible; the tooltip holds it in full.
    FileLabel->setText(
        FileLabel->fontMetrics().elidedText(path, Qt::ElideMiddle, FileLabel->width()));
    FileLabel->setToolTip(path);
    EnableChoices(true);
    StartBtn->setFocus();
}

void TfrmImportCatalog::SelectFileBtnClick() {
    const QStringList picked = prompter_.askFiles(
        {FileDialogRequest::OpenFile, "Select catalog file...", {}, {}, "DataBase files (*.pmc)"});
    // A cancelled chooser gives an empty list; of several picked files only the first is used.
    if (!picked.isEmpty()) SetSource(picked.first());
}

void TfrmImportCatalog::StartBtnClick() {
    // A Start click delivered during a running import's event processing, or one with no source
    // yet, does nothing.
    if (importer_.Running() || importer_.SourcePath.isEmpty()) return;
    // Neither of the first two radios checked means the third, so RecordsAndTags is also the
    // fallback.
    importer_.Choice = RecordsOnlyRadio->isChecked() ? TCatalogueImporter::RecordsOnly
                       : TagsOnlyRadio->isChecked()  ? TCatalogueImporter::TagsOnly
                                                     : TCatalogueImporter::RecordsAndTags;
    importer_.ImportAliases = AliasesCheck->isChecked();
    StartBtn->setEnabled(false);
    // While records are copied the button stops the import after its current group.
    CancelBtn->setText("&Stop");
    // Start blocks until the import ends or stops, pumping events through OnBusy; only a true
    // result closes the dialog, otherwise it stays open with both buttons restored.
    const bool done = importer_.Start();
    CancelBtn->setText("&Cancel");
    StartBtn->setEnabled(true);
    if (done) accept();
}

void TfrmImportCatalog::reject() {
    // While importing, Cancel/Stop, Escape and any other reject only ask the importer to stop; the
    // dialog closes later only if Start returns true.
    if (importer_.Running())
        importer_.RequestStop();
    else
        QDialog::reject();
}

void TfrmImportCatalog::closeEvent(QCloseEvent* event) {
    // Closing is refused during an import, so the dialog is not torn down while Start() is still
    // running.
    if (importer_.Running())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace pellmora
