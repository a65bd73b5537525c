#include "ingest/ui/FolderScanCommands.h"

namespace pellmora {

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

void TFolderScanCommands::ShowLastImported() {
    if (showLastImported_) showLastImported_();
}

void TFolderScanCommands::PreviewFile(const QString& path) {
    if (previewFile) previewFile(path);
}

}  // namespace pellmora
