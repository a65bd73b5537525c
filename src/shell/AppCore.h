#pragma once

#include <QString>
#include <memory>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "ingest/FileImport.h"
#include "platform/AppPaths.h"
#include "platform/Volumes.h"

namespace pellmora {

class Prompter;

// The program's long-lived objects, made at start-up and handed to whoever needs them.
class TAppContext {
public:
    TAppContext(const AppPaths& paths, Prompter& prompter, TRecordEditor& recordEditor);

    AppPaths paths;
    Prompter& prompter;
    TIniConfig config;
    TMainDataModule dm;
    CatalogueSession session;
    TCatalogueLifecycle lifecycle;
    TVolumes volumes;
    TFileImporter fileImporter;
};

}  // namespace pellmora
