#pragma once

namespace pellmora {

class Prompter;
class TIniConfig;

// Every save of the settings goes through here: the file is written atomically
// (temporary file, synced, renamed, folder synced), and a file that cannot be
// written is told to the user once per run, whichever save fails first.
// Returns whether the file was written.
bool SaveConfiguration(TIniConfig& config, Prompter& prompter);

// For code that writes its own sections into the configuration file and saw it
// fail: the same message, under the same once-per-run rule.
void TellConfigurationNotSaved(TIniConfig& config, Prompter& prompter);

}  // namespace pellmora
