/*
 * Turns a catalogue record number into a previewable path and hands it to the player:
 * PreviewPathOf reads the record's location flags, PreviewSelectedRecord schedules the file or
 * parks it as pending, and PreviewRecord loads it at once.
 */
#include "browser/PreviewSelection.h"

#include "app/IniUnit.h"
#include "browser/PreviewPlayer.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "platform/Logging.h"

namespace pellmora {

QString PreviewPathOf(TMainDataModule& dm, const QString& number) {
    try {
        bool numeric = false;
        const qint64 n = number.toLongLong(&numeric);
        // A non-numeric number, or tables that cannot be reopened, give an empty path.
        if (!numeric || !dm.ReopenCatalogueTables()) return QString();
        const std::optional<TRecord> t =
            dm.Store().Read(n, {"ISON_HDD", "HDD_FULLNAME", "ISON_LOCALNET", "LOCALNET_URL"});
        if (!t) return QString();
        // The hard-disk copy is preferred to the network one.
        if (t->Flag("ISON_HDD")) return t->Text("HDD_FULLNAME");
        if (t->Flag("ISON_LOCALNET")) return t->Text("LOCALNET_URL");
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
        // The configured delay is clamped to 0–20000 ms.
        player.PreviewFile(path, qBound(0, config.PreviewDelay, 20000), config.PreviewAutoPlay);
    } else {
        player.StopPreview();
        // Set after StopPreview, so Play later finds it pending.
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
