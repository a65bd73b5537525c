/*
 * Loads and stores file aliases through the catalogue store, logging database errors instead of
 * passing them on. The same file builds alias entries for fixed volumes and supplies mask
 * suggestions.
 */
#include "ingest/Aliases.h"

#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "ingest/FileImport.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

// The list is cleared first, so on failure it is left empty; false when the tables cannot be
// reopened or the read fails.
bool LoadAliases(TMainDataModule& dm, QList<TAliasInfo>& aliases) {
    aliases.clear();
    if (!dm.ReopenCatalogueTables()) return false;
    try {
        for (const TAliasRow& r : dm.Store().Aliases()) {
            TAliasInfo a(r.name, r.subfolders, r.mask, r.path);
            a.number = r.number;
            aliases << a;
        }
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "Aliases cannot be read:" << e.text();
        return false;
    }
}

void SaveAliases(TMainDataModule& dm, const QList<TAliasInfo>& rows, const QStringList& removed) {
    if (!dm.ReopenCatalogueTables()) return;
    TCatalogueStore& store = dm.Store();
    // Each row is saved on its own, so one failure is logged and the others are still tried.
    for (const TAliasInfo& a : rows) {
        try {
            store.SaveAlias({a.number, a.name, a.path, a.mask, a.subfolders});
        } catch (const EDbError& e) {
            qCWarning(lcIngest) << "An alias could not be stored:" << e.text();
        }
    }
    for (const QString& number : removed) {
        // Empty numbers are skipped.
        if (number.isEmpty()) continue;
        try {
            store.RemoveAlias(number);
        } catch (const EDbError& e) {
            qCWarning(lcIngest) << "An alias could not be removed:" << e.text();
        }
    }
}

QList<TAliasInfo> FixedVolumeEntries(const TVolumes& volumes) {
    QList<TAliasInfo> out;
    for (const MountEntry& e : volumes.FixedVolumes()) {
        // Each fixed volume becomes an alias named by its mount point, over that path, with
        // subfolders on and the mask "*.avi".
        TAliasInfo a(e.mountPoint, true, "*.avi", e.mountPoint);
        a.sameVolume = true;
        out << a;
    }
    return out;
}

bool AliasPropertiesComplete(const QString& name, const QString& path, const QString& mask) {
    return !name.isEmpty() && !path.isEmpty() && !mask.isEmpty();
}

QStringList AliasMaskSuggestions() { return ImportMaskSuggestions(); }

}  // namespace pellmora
