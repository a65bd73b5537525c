/*
 * Asks the user for a path in one of three shapes: a file, a folder, or a folder with a file mask
 * and a subfolder switch. The constructor lays out every widget, and Browse fills the path edit
 * from the prompter's chooser. The three static helpers each build a dialog in their mode, run it
 * modally and read the answers back only when it was accepted.
 */
#include "ingest/ui/SelFileUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "ingest/FileImport.h"
#include "platform/Volumes.h"

namespace pellmora {

TfrmSelectFile::TfrmSelectFile(Mode mode, const QString& caption, const QString& prompt,
                               const TIniConfig& config, Prompter& prompter, QWidget* parent)
    : QDialog(parent), mode_(mode), config_(config), prompter_(prompter) {
    setObjectName("frmSelectFile");
    setWindowTitle(caption);
    PromptLabel = new QLabel(prompt);
    PathEdit = new QLineEdit;
    PathEdit->setMinimumWidth(360);
    BrowseBtn = new QPushButton("&Browse");
    // This keeps Browse from becoming the default button when it has focus, so Enter still means
    // OK.
    BrowseBtn->setAutoDefault(false);
    MaskLabel = new QLabel("Mask:");
    MaskCombo = new QComboBox;
    MaskCombo->setEditable(true);
    MaskCombo->addItems(ImportMaskSuggestions());
    MaskCombo->setMaxVisibleItems(16);
    // The mask starts as "*.*" whatever the suggestion list holds first; the combo is editable, so
    // a typed mask is returned as it stands.
    MaskCombo->setCurrentText("*.*");
    SubdirsCheck = new QCheckBox("Search subdirectories");
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);

    auto* grid = new QGridLayout;
    grid->addWidget(PromptLabel, 0, 0, 1, 2);
    grid->addWidget(PathEdit, 1, 0);
    grid->addWidget(BrowseBtn, 1, 1);
    grid->addWidget(MaskLabel, 2, 0, 1, 2);
    grid->addWidget(MaskCombo, 3, 0);
    grid->addWidget(SubdirsCheck, 4, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // The mask label, combo and subfolder box are built in every mode and only hidden outside mask
    // mode.
    const bool withMask = mode == FolderWithMaskMode;
    MaskLabel->setVisible(withMask);
    MaskCombo->setVisible(withMask);
    SubdirsCheck->setVisible(withMask);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmSelectFile::BrowseBtnClick() {
    FileDialogRequest request;
    // Folder and mask modes both browse for a folder, starting at the text already typed; only
    // file mode opens a file chooser, starting at StartFolder.
    if (mode_ != FileMode) {
        request.mode = FileDialogRequest::Folder;
        request.caption = "Select folder...";
        request.folder = PathEdit->text();
    } else {
        QStringList filters;
        for (const auto& f : ImportFileFilters(config_)) {
            QString patterns = f.second;
            patterns.replace(';', ' ');
            // The first name already shows its patterns; Qt reads them from the parentheses.
            const int paren = f.first.indexOf(" (");
            // Semicolons in the patterns become spaces, and any pattern list already in the name
            // is dropped. For example, the name "Sounds (*.wav;*.mp3)" with the patterns
            // "*.wav;*.mp3" becomes "Sounds (*.wav *.mp3)".
            filters << (paren >= 0 ? f.first.left(paren) : f.first) + " (" + patterns + ")";
        }
        request.mode = FileDialogRequest::OpenFile;
        request.caption = windowTitle();
        request.folder = StartFolder;
        request.filter = filters.join(";;");
        request.showHidden = true;
    }
    const QStringList picked = prompter_.askFiles(request);
    // Cancelling the chooser leaves the typed path as it was; when several paths come back, only
    // the first is kept.
    if (!picked.isEmpty()) PathEdit->setText(picked.first());
}

QString TfrmSelectFile::SelectFile(const QString& caption, const QString& prompt,
                                   const QString& startFolder, const TIniConfig& config,
                                   Prompter& prompter, const QString& programDir,
                                   const TVolumes& volumes, QWidget* parent) {
    TfrmSelectFile dlg(FileMode, caption, prompt, config, prompter, parent);
    // The chooser's start folder is worked out from the caller's folder, the program folder and
    // the volumes.
    dlg.StartFolder = SelectFileStartFolder(startFolder, programDir, volumes);
    // An empty string means cancelled, but an accepted dialog with an empty edit gives the same
    // result.
    return dlg.exec() == QDialog::Accepted ? dlg.PathEdit->text() : QString();
}

QString TfrmSelectFile::SelectFolder(const QString& caption, const QString& prompt,
                                     const TIniConfig& config, Prompter& prompter,
                                     QWidget* parent) {
    TfrmSelectFile dlg(FolderMode, caption, prompt, config, prompter, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.PathEdit->text() : QString();
}

bool TfrmSelectFile::SelectFolderWithMask(const QString& caption, const QString& prompt,
                                          const QString& initialFolder, QString& folder,
                                          QString& mask, bool& subfolders, const TIniConfig& config,
                                          Prompter& prompter, QWidget* parent) {
    TfrmSelectFile dlg(FolderWithMaskMode, caption, prompt, config, prompter, parent);
    dlg.PathEdit->setText(initialFolder);
    // On cancel the output parameters keep whatever the caller passed in.
    if (dlg.exec() != QDialog::Accepted) return false;
    folder = dlg.PathEdit->text();
    mask = dlg.MaskCombo->currentText();
    subfolders = dlg.SubdirsCheck->isChecked();
    return true;
}

}  // namespace pellmora
