#include "ingest/ui/SelFileUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "ingest/FileImport.h"
#include "platform/Volumes.h"

namespace pellmora {

TfrmSelectFile::TfrmSelectFile(Mode mode, const QString& caption, const QString& prompt,
                               const TIniConfig& config, QWidget* parent)
    : QDialog(parent), mode_(mode), config_(config) {
    setObjectName("frmSelectFile");
    setWindowTitle(caption);
    PromptLabel = new QLabel(prompt);
    PathEdit = new QLineEdit;
    PathEdit->setMinimumWidth(360);
    BrowseBtn = new QPushButton("&Browse");
    BrowseBtn->setAutoDefault(false);
    MaskLabel = new QLabel("Mask:");
    MaskCombo = new QComboBox;
    MaskCombo->setEditable(true);
    MaskCombo->addItems(ImportMaskSuggestions());
    MaskCombo->setMaxVisibleItems(16);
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
    const bool withMask = mode == FolderWithMaskMode;
    MaskLabel->setVisible(withMask);
    MaskCombo->setVisible(withMask);
    SubdirsCheck->setVisible(withMask);

    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmSelectFile::BrowseBtnClick() {
    if (mode_ != FileMode) {
        const QString folder =
            QFileDialog::getExistingDirectory(this, "Select folder...", PathEdit->text());
        if (!folder.isEmpty()) PathEdit->setText(folder);
        return;
    }
    QFileDialog dlg(this, windowTitle(), StartFolder);
    QStringList filters;
    for (const auto& f : ImportFileFilters(config_)) {
        QString patterns = f.second;
        patterns.replace(';', ' ');
        // The first name already shows its patterns; Qt reads them from the parentheses.
        const int paren = f.first.indexOf(" (");
        filters << (paren >= 0 ? f.first.left(paren) : f.first) + " (" + patterns + ")";
    }
    dlg.setNameFilters(filters);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setFilter(dlg.filter() | QDir::Hidden);
    dlg.setSizeGripEnabled(true);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        PathEdit->setText(dlg.selectedFiles().first());
}

QString TfrmSelectFile::SelectFile(const QString& caption, const QString& prompt,
                                   const QString& startFolder, const TIniConfig& config,
                                   const QString& programDir, const TVolumes& volumes,
                                   QWidget* parent) {
    TfrmSelectFile dlg(FileMode, caption, prompt, config, parent);
    dlg.StartFolder = SelectFileStartFolder(startFolder, programDir, volumes);
    return dlg.exec() == QDialog::Accepted ? dlg.PathEdit->text() : QString();
}

QString TfrmSelectFile::SelectFolder(const QString& caption, const QString& prompt,
                                     const TIniConfig& config, QWidget* parent) {
    TfrmSelectFile dlg(FolderMode, caption, prompt, config, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.PathEdit->text() : QString();
}

bool TfrmSelectFile::SelectFolderWithMask(const QString& caption, const QString& prompt,
                                          const QString& initialFolder, QString& folder,
                                          QString& mask, bool& subfolders, const TIniConfig& config,
                                          QWidget* parent) {
    TfrmSelectFile dlg(FolderWithMaskMode, caption, prompt, config, parent);
    dlg.PathEdit->setText(initialFolder);
    if (dlg.exec() != QDialog::Accepted) return false;
    folder = dlg.PathEdit->text();
    mask = dlg.MaskCombo->currentText();
    subfolders = dlg.SubdirsCheck->isChecked();
    return true;
}

}  // namespace pellmora
