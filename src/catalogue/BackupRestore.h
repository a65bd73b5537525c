#pragma once

namespace pellmora {

class Prompter;
class TCatalogueLifecycle;
class TIniConfig;
class TMainDataModule;

// "Backup Database": the open catalogue file copied into the backup folder.
void BackupDatabase(TIniConfig& config, TMainDataModule& dm, Prompter& prompter);

// "Restore Database": the backup copied over the open catalogue, which is then
// reopened. False when no catalogue could be reopened (the program ends).
bool RestoreDatabase(TIniConfig& config, TMainDataModule& dm, TCatalogueLifecycle& lifecycle,
                     Prompter& prompter);

}  // namespace pellmora
