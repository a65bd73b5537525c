#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pellmora {

class TMainDataModule;
class TVolumes;

// One folder to scan: a stored alias, a fixed volume or the single folder of an import.
struct TAliasInfo {
    TAliasInfo() = default;
    TAliasInfo(const QString& name, bool subfolders, const QString& mask, const QString& path)
        : name(name), path(path), mask(mask), subfolders(subfolders) {}

    QString number;  // N_ALIAS; empty when not stored
    QString name;
    QString path;
    QString mask;
    bool subfolders = false;
    // Stays on the volume of its path (fixed-volume entries).
    bool sameVolume = false;

    bool operator==(const TAliasInfo&) const = default;
};

// The rows of ALIAS_TABLE in table order; false when the catalogue cannot be read.
bool LoadAliases(TMainDataModule& dm, QList<TAliasInfo>& aliases);

// Writes the alias list dialog's rows back: stored rows are updated, new rows
// appended, then the removed numbers deleted. A row that cannot be written is
// skipped; an empty number deletes nothing.
void SaveAliases(TMainDataModule& dm, const QList<TAliasInfo>& rows, const QStringList& removed);

// One entry per mounted local fixed volume: its mount point, mask "*.avi",
// subfolders included, staying on that volume.
QList<TAliasInfo> FixedVolumeEntries(const TVolumes& volumes);

// "&OK" of the alias properties dialog: name, path and mask all hold text.
bool AliasPropertiesComplete(const QString& name, const QString& path, const QString& mask);

// Mask suggestions of the alias properties dialog.
QStringList AliasMaskSuggestions();

// What the folder-scan window asks of the alias dialogs.
class TAliasDialogs {
public:
    virtual ~TAliasDialogs() = default;
    // The alias list dialog; true when left with "&OK" (the table was written).
    virtual bool EditAliasList() = 0;
    // The properties dialog on one alias, edited in place; true on "&OK".
    virtual bool EditAliasProperties(const QString& caption, TAliasInfo& alias) = 0;
};

}  // namespace pellmora
