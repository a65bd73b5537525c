#pragma once

#include <QString>
#include <functional>

#include "ingest/FolderScan.h"
#include "ingest/ui/AliasListUnit.h"
#include "ingest/ui/AliasUnit.h"

class QMdiArea;
class QWidget;

namespace pellmora {

// The main window's side of the folder-scan window: its two commands, the
// folders dropped on the list, and what the window asks back of the main window.
class TFolderScanCommands : public TFolderScanHost {
public:
    TFolderScanCommands(QMdiArea& area, TMainDataModule& dm, TIniConfig& config, Prompter& prompter,
                        const TVolumes& volumes, std::function<void()> showLastImported,
                        QWidget* dialogParent = nullptr);

    // "Import &folder content..." (no folder) and a folder dropped on the list.
    TfrmAlias* ImportFolderContent(const QString& folder = QString());
    // "Check &Aliases...".
    TfrmAlias* CheckAliases();
    // Commits the open import group of every folder-scan window, before other
    // work writes to the catalogue.
    void CommitPendingImports();

    // Set once the main window has a player.
    std::function<void(const QString&)> previewFile;

    void ShowLastImported() override;
    bool CanPreview() const override { return static_cast<bool>(previewFile); }
    void PreviewFile(const QString& path) override;

private:
    QMdiArea& area_;
    TQtAliasDialogs dialogs_;
    TFolderScanServices services_;
    std::function<void()> showLastImported_;
};

}  // namespace pellmora
