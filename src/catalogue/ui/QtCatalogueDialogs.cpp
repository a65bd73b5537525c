#include "catalogue/ui/QtCatalogueDialogs.h"

#include <QProgressDialog>

#include "app/Prompter.h"
#include "catalogue/ui/DBSelUnit.h"
#include "catalogue/ui/ImportUnit.h"

namespace pellmora {

QtCatalogueDialogs::QtCatalogueDialogs(Prompter& prompter) : prompter_(prompter) {}

QtCatalogueDialogs::~QtCatalogueDialogs() = default;

// Both open at start-up too: the splash goes first so that nothing opens under it.
SelectionAnswer QtCatalogueDialogs::SelectCatalogue(const CatalogueSelectionRequest& r) {
    prompter_.releaseSplash();
    TfrmDBSelect dlg(r.paths, r.config, r.lifecycle, prompter_, r.mode, r.cancellable);
    const int result = dlg.exec();
    return result == QDialog::Accepted          ? SelectionAnswer::Apply
           : result == TfrmDBSelect::kCancelled ? SelectionAnswer::Cancel
                                                : SelectionAnswer::Exit;
}

bool QtCatalogueDialogs::ImportCatalogue(TMainDataModule& dm,
                                         const CatalogueImportRequest& request) {
    prompter_.releaseSplash();
    TfrmImportCatalog dlg(dm, prompter_, &request, parent_);
    return dlg.exec() == QDialog::Accepted;
}

// A modal progress window: setting its value lets the window repaint while the
// conversion runs on this thread, and it has no button that could stop it.
void QtCatalogueDialogs::ShowStorageProgress(qint64 done, qint64 total) {
    if (!storageProgress_) {
        prompter_.releaseSplash();
        storageProgress_ = std::make_unique<QProgressDialog>(
            "Converting the Database to its new storage, please wait...", QString(), 0, 1000,
            parent_);
        storageProgress_->setObjectName("frmStorageProgress");
        storageProgress_->setWindowTitle("Database conversion...");
        storageProgress_->setWindowModality(Qt::ApplicationModal);
        storageProgress_->setMinimumDuration(0);
        storageProgress_->setAutoClose(false);
        storageProgress_->setAutoReset(false);
        storageProgress_->show();
    }
    storageProgress_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
}

void QtCatalogueDialogs::EndStorageProgress() { storageProgress_.reset(); }

}  // namespace pellmora
