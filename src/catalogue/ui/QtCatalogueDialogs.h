#pragma once

#include <QPointer>
#include <QWidget>

#include "catalogue/CatalogueDialogs.h"

namespace pellmora {

class Prompter;

// The catalogue's dialogs as the program shows them.
class QtCatalogueDialogs : public TCatalogueDialogs {
public:
    explicit QtCatalogueDialogs(Prompter& prompter) : prompter_(prompter) {}

    // The window the import dialog is centred on; the main window, once it exists.
    void setParentWindow(QWidget* parent) { parent_ = parent; }

    bool SelectCatalogue(const CatalogueSelectionRequest& request) override;
    bool ImportCatalogue(TMainDataModule& dm, const CatalogueImportRequest& request) override;

private:
    Prompter& prompter_;
    QPointer<QWidget> parent_;
};

}  // namespace pellmora
