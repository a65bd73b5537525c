#include "browser/PreviewSelection.h"

#include "app/IniUnit.h"
#include "browser/PreviewPlayer.h"
#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

QString PreviewPathOf(TMainDataModule& dm, const QString& number) {
    try {
        if (!dm.ReopenCatalogueTables() || !dm.MainTable.Locate("N", number)) return QString();
        TDbTable& t = dm.MainTable;
        if (t.FieldByName("ISON_HDD").AsBoolean()) return t.FieldByName("HDD_FULLNAME").AsString();
        if (t.FieldByName("ISON_LOCALNET").AsBoolean())
            return t.FieldByName("LOCALNET_URL").AsString();
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Preview path not read:" << e.text();
    }
    return QString();
}

void PreviewSelectedRecord(TMainDataModule& dm, TPreviewPlayer& player, const TIniConfig& config,
                           const QString& number) {
    const QString path = PreviewPathOf(dm, number);
    if (path.isEmpty()) {
        player.StopPreview();
        return;
    }
    if (config.PreviewAutoOpen) {
        player.PreviewFile(path, qBound(0, config.PreviewDelay, 20000), config.PreviewAutoPlay);
    } else {
        player.StopPreview();
        player.SetPendingFile(path);
    }
}

bool PreviewRecord(TMainDataModule& dm, TPreviewPlayer& player, const TIniConfig& config,
                   const QString& number) {
    const QString path = PreviewPathOf(dm, number);
    if (path.isEmpty()) {
        player.ClearGraph();
        player.StopPreview();
        return false;
    }
    player.PreviewFile(path, 0, config.PreviewAutoPlay);
    return true;
}

}  // namespace pellmora
