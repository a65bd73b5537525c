#pragma once

#include <QString>
#include <memory>

#include "app/IniUnit.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "ingest/FileImport.h"
#include "platform/AppPaths.h"
#include "platform/Volumes.h"

namespace pellmora {

class Prompter;

// Application title (taskbar and message-box captions).
extern const char* const kAppTitle;

// "%d.%d.%d.%d" of the program's version; the flags form adds the build marks.
QString VersionText();
QString VersionTextWithFlags(unsigned flags);

// The language file of LangFile: used as it is when it names a folder, else
// looked up in the languages folder.
QString ResolveLangFilePath(const QString& langFile, const QString& languagesFolder);

// The program's long-lived objects, made at start-up and handed to whoever needs them.
class TAppContext {
public:
    TAppContext(const AppPaths& paths, Prompter& prompter);

    AppPaths paths;
    Prompter& prompter;
    TIniConfig config;
    TMainDataModule dm;
    CatalogueSession session;
    TCatalogueLifecycle lifecycle;
    TVolumes volumes;
    TFileImporter fileImporter;

    // Set when start-up could not open a catalogue.
    bool noCatalogue = false;
};

}  // namespace pellmora
