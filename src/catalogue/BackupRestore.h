#pragma once

#include <QtGlobal>
#include <functional>

namespace pellmora {

class Prompter;
class TCatalogueLifecycle;
class TIniConfig;
class TMainDataModule;

// "Backup Database": the open catalogue file copied into the backup folder; a
// server catalogue written there as a catalogue file, reporting progress(done,
// total) rows (false stops it).
void BackupDatabase(TIniConfig& config, TMainDataModule& dm, Prompter& prompter,
                    const std::function<bool(qint64, qint64)>& progress = {});

// "Restore Database": the backup copied over the open catalogue, which is then
// reopened. False when no catalogue could be reopened (the program ends).
bool RestoreDatabase(TIniConfig& config, TMainDataModule& dm, TCatalogueLifecycle& lifecycle,
                     Prompter& prompter);

}  // namespace pellmora
