#pragma once

#include <QDialog>

#include "catalogue/CatalogueImport.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pellmora {

struct CatalogueImportRequest;

// The catalogue import dialog; TCatalogueImporter does the copying.
class TfrmImportCatalog : public QDialog {
    Q_OBJECT
public:
    // upgrade: the reduced form with a fixed source and the upgrade message, or null.
    TfrmImportCatalog(TMainDataModule& dm, Prompter& prompter,
                      const CatalogueImportRequest* upgrade = nullptr, QWidget* parent = nullptr);

    TCatalogueImporter& Importer() { return importer_; }
    // Takes a chosen source file (what the file button does after its dialog).
    void SetSource(const QString& path);

    QPushButton* SelectFileBtn = nullptr;
    QLabel* FileLabel = nullptr;
    QLabel* MessageLabel = nullptr;
    QRadioButton* RecordsOnlyRadio = nullptr;
    QRadioButton* TagsOnlyRadio = nullptr;
    QRadioButton* RecordsAndTagsRadio = nullptr;
    QCheckBox* AliasesCheck = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    void StartBtnClick();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SelectFileBtnClick();
    void EnableChoices(bool on);

    Prompter& prompter_;
    TCatalogueImporter importer_;
};

}  // namespace pellmora
