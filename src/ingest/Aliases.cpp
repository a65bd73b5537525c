#include "ingest/Aliases.h"

#include "catalogue/DataUnit.h"
#include "ingest/FileImport.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

void writeRow(TDbTable& t, const TAliasInfo& a) {
    t.FieldByName("ALIAS_NAME").SetAsString(a.name);
    t.FieldByName("ALIAS_PATH").SetAsString(a.path);
    t.FieldByName("ALIAS_MASK").SetAsString(a.mask);
    t.FieldByName("ALIAS_SUBDIRS").SetAsBoolean(a.subfolders);
}

void cancelQuietly(TDbTable& t) {
    try {
        t.Cancel();
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "cancelling an alias edit failed:" << e.text();
    }
}

}  // namespace

bool LoadAliases(TMainDataModule& dm, QList<TAliasInfo>& aliases) {
    aliases.clear();
    if (!dm.ReopenCatalogueTables()) return false;
    try {
        TDbTable& t = dm.AliasTable;
        for (t.First(); !t.Eof(); t.Next()) {
            TAliasInfo a(
                t.FieldByName("ALIAS_NAME").AsString(), t.FieldByName("ALIAS_SUBDIRS").AsBoolean(),
                t.FieldByName("ALIAS_MASK").AsString(), t.FieldByName("ALIAS_PATH").AsString());
            a.number = t.FieldByName("N_ALIAS").AsString();
            aliases << a;
        }
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "Aliases cannot be read:" << e.text();
        return false;
    }
}

void SaveAliases(TMainDataModule& dm, const QList<TAliasInfo>& rows, const QStringList& removed) {
    dm.ReopenCatalogueTables();
    TDbTable& t = dm.AliasTable;
    if (!t.Active()) return;
    for (const TAliasInfo& a : rows) {
        try {
            if (!a.number.isEmpty()) {
                if (!t.Locate("N_ALIAS", a.number)) continue;
                t.Edit();
            } else {
                t.Append();
            }
            writeRow(t, a);
            t.Post();
        } catch (const EDbError& e) {
            qCWarning(lcIngest) << "An alias could not be stored:" << e.text();
            cancelQuietly(t);
        }
    }
    for (const QString& number : removed) {
        if (number.isEmpty()) continue;
        try {
            if (t.Locate("N_ALIAS", number)) t.Delete();
        } catch (const EDbError& e) {
            qCWarning(lcIngest) << "An alias could not be removed:" << e.text();
        }
    }
}

QList<TAliasInfo> FixedVolumeEntries(const TVolumes& volumes) {
    QList<TAliasInfo> out;
    for (const MountEntry& e : volumes.FixedVolumes()) {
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
