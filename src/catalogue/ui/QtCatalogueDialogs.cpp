#include "catalogue/ui/QtCatalogueDialogs.h"

#include "app/Prompter.h"
#include "catalogue/ui/DBSelUnit.h"
#include "catalogue/ui/ImportUnit.h"

namespace pellmora {

// Both open at start-up too: the splash goes first so that nothing opens under it.
bool QtCatalogueDialogs::SelectCatalogue(const CatalogueSelectionRequest& r) {
    prompter_.releaseSplash();
    TfrmDBSelect dlg(r.paths, r.config, r.lifecycle, prompter_, r.mode);
    return dlg.exec() == QDialog::Accepted;
}

bool QtCatalogueDialogs::ImportCatalogue(TMainDataModule& dm,
                                         const CatalogueImportRequest& request) {
    prompter_.releaseSplash();
    TfrmImportCatalog dlg(dm, prompter_, &request, parent_);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace pellmora
