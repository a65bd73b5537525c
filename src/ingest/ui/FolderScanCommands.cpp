/*
 * Connects the main window to the folder-scan windows. Both commands open a window through
 * OpenFolderScanWindow with one shared service bundle, in which this object itself serves as the
 * window's host. Commit requests go out to every folder-scan window in the workspace, and the host
 * callbacks forward to optional functions.
 */
#include "ingest/ui/FolderScanCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace pellmora {

// services_ holds a reference to dialogs_, so dialogs_ must be declared, and thus built, before
// services_, as the header does.
TFolderScanCommands::TFolderScanCommands(QMdiArea& area, TMainDataModule& dm, TIniConfig& config,
                                         Prompter& prompter, const TVolumes& volumes,
                                         std::function<void()> showLastImported,
                                         QWidget* dialogParent)
    : area_(area),
      dialogs_(dm, prompter, dialogParent),
      services_{dm, config, prompter, volumes, dialogs_, *this},
      showLastImported_(std::move(showLastImported)) {}

TfrmAlias* TFolderScanCommands::ImportFolderContent(const QString& folder) {
    return OpenFolderScanWindow(area_, TfrmAlias::SingleFolderMode, folder, services_);
}

TfrmAlias* TFolderScanCommands::CheckAliases() {
    return OpenFolderScanWindow(area_, TfrmAlias::AliasMode, QString(), services_);
}

void TFolderScanCommands::CommitPendingImports() {
    // Sub-windows holding any other widget fail the cast and are skipped.
    for (QMdiSubWindow* sub : area_.subWindowList())
        if (auto* w = qobject_cast<TfrmAlias*>(sub->widget())) w->CommitPending();
}

void TFolderScanCommands::ShowLastImported() {
    if (showLastImported_) showLastImported_();
}

void TFolderScanCommands::PreviewFile(const QString& path) {
    if (previewFile) previewFile(path);
}

}  // namespace pellmora
