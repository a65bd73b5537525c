#pragma once

#include <QList>
#include <QPair>
#include <functional>

#include "catalogue/CatalogueDialogs.h"

namespace pellmora::test {

// Records every showing of the catalogue dialogs; both answer "no" unless scripted.
class ScriptedCatalogueDialogs : public TCatalogueDialogs {
public:
    QList<int> selections;    // mode of each selection dialog
    QList<bool> cancellable;  // whether each offered "Cancel"
    std::function<bool(int)> onSelect;
    // Answers "Cancel" to the next dialogs that offer it.
    int cancels = 0;

    QList<CatalogueImportRequest> imports;
    std::function<bool(const CatalogueImportRequest&)> onImport;

    SelectionAnswer SelectCatalogue(const CatalogueSelectionRequest& r) override {
        selections.append(r.mode);
        cancellable.append(r.cancellable);
        if (r.cancellable && cancels > 0) return --cancels, SelectionAnswer::Cancel;
        return onSelect && onSelect(r.mode) ? SelectionAnswer::Apply : SelectionAnswer::Exit;
    }
    bool ImportCatalogue(TMainDataModule&, const CatalogueImportRequest& r) override {
        imports.append(r);
        return onImport ? onImport(r) : false;
    }

    // Every progress report of a storage conversion, and how often it ended.
    QList<QPair<qint64, qint64>> storageProgress;
    int storageProgressEnds = 0;
    void ShowStorageProgress(qint64 done, qint64 total) override {
        storageProgress.append({done, total});
    }
    void EndStorageProgress() override { ++storageProgressEnds; }
};

}  // namespace pellmora::test
