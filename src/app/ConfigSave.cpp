/*
 * Writes the settings file and, when that fails, logs it and warns the user, at most once per run.
 */
#include "app/ConfigSave.h"

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "platform/Logging.h"

namespace pellmora {

bool SaveConfiguration(TIniConfig& config, Prompter& prompter) {
    if (config.Save()) return true;
    TellConfigurationNotSaved(config, prompter);
    return false;
}

void TellConfigurationNotSaved(TIniConfig& config, Prompter& prompter) {
    qCWarning(lcApp) << "The configuration file cannot be written:" << config.FileName();
    // The warning is logged on every failure. Only the message box is held back, by the
    // SaveFailureTold flag kept on the config object itself.
    if (config.SaveFailureTold) return;
    config.SaveFailureTold = true;
    prompter.message("The settings can't be saved to:\r\n" + config.FileName() +
                         "\r\nChanged settings and the chosen Database last only until Pellmora "
                         "ends. Check that the file and its folder can be written.",
                     "Error...", MsgIcon::Warning);
}

}  // namespace pellmora
