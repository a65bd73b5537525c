#pragma once

#include <QString>

namespace pellmora {

class AppPaths;
class TCatalogueLifecycle;
class TIniConfig;
class TMainDataModule;

// The catalogue selection dialog. The lifecycle hands itself over on every
// showing: the dialog works on the lifecycle that opened it and never keeps it.
struct CatalogueSelectionRequest {
    const AppPaths& paths;
    TIniConfig& config;
    TCatalogueLifecycle& lifecycle;
    // 0 at start-up; otherwise "Use existing Database" is preselected.
    int mode = 0;
    // A catalogue is open: the dialog offers "Cancel", which goes back to it.
    bool cancellable = false;
};

// How the selection dialog was left.
enum class SelectionAnswer { Exit, Apply, Cancel };

// The catalogue import dialog started by an upgrade.
struct CatalogueImportRequest {
    QString sourcePath;
    QString message;
    bool upgradeMode = true;
};

// The catalogue's own dialogs. The catalogue windows implement them; the
// program passes them to the lifecycle.
class TCatalogueDialogs {
public:
    virtual ~TCatalogueDialogs() = default;

    virtual SelectionAnswer SelectCatalogue(const CatalogueSelectionRequest& request) = 0;
    // Imports into dm; true when the import was started and ran.
    virtual bool ImportCatalogue(TMainDataModule& dm, const CatalogueImportRequest& request) = 0;

    // Progress of the conversion of a catalogue's storage while it opens: the
    // window shows from the first report until EndStorageProgress.
    virtual void ShowStorageProgress(qint64 done, qint64 total) = 0;
    virtual void EndStorageProgress() = 0;
};

}  // namespace pellmora
