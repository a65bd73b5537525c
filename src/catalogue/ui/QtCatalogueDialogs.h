#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "catalogue/CatalogueDialogs.h"

class QProgressDialog;

namespace pellmora {

class Prompter;

// The catalogue's dialogs as the program shows them.
class QtCatalogueDialogs : public TCatalogueDialogs {
public:
    explicit QtCatalogueDialogs(Prompter& prompter);
    ~QtCatalogueDialogs() override;

    // The window the import dialog is centred on; the main window, once it exists.
    void setParentWindow(QWidget* parent) { parent_ = parent; }

    SelectionAnswer SelectCatalogue(const CatalogueSelectionRequest& request) override;
    bool ImportCatalogue(TMainDataModule& dm, const CatalogueImportRequest& request) override;
    void ShowStorageProgress(qint64 done, qint64 total) override;
    void EndStorageProgress() override;

private:
    Prompter& prompter_;
    QPointer<QWidget> parent_;
    std::unique_ptr<QProgressDialog> storageProgress_;
};

}  // namespace pellmora
