#pragma once

#include <QList>
#include <functional>

#include "catalogue/CatalogueDialogs.h"

namespace pellmora::test {

// Records every showing of the catalogue dialogs; both answer "no" unless scripted.
class ScriptedCatalogueDialogs : public TCatalogueDialogs {
public:
    QList<int> selections;  // mode of each selection dialog
    std::function<bool(int)> onSelect;

    QList<CatalogueImportRequest> imports;
    std::function<bool(const CatalogueImportRequest&)> onImport;

    bool SelectCatalogue(const CatalogueSelectionRequest& r) override {
        selections.append(r.mode);
        return onSelect ? onSelect(r.mode) : false;
    }
    bool ImportCatalogue(TMainDataModule&, const CatalogueImportRequest& r) override {
        imports.append(r);
        return onImport ? onImport(r) : false;
    }
};

}  // namespace pellmora::test
