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
class TCatalogueDialogs;

// The program's folders, its configuration and the volumes it sees. They come
// before everything that talks to the user: the path prompt reads them.
struct TAppEnvironment {
    explicit TAppEnvironment(const AppPaths& paths);

    AppPaths paths;
    TIniConfig config;
    TVolumes volumes;
};

// The program's long-lived objects, made at start-up and handed to whoever needs them.
class TAppContext {
public:
    // Over an environment made first (the program: its prompter reads it).
    TAppContext(TAppEnvironment& environment, Prompter& prompter, TRecordEditor& recordEditor,
                TCatalogueDialogs& catalogueDialogs);
    // With an environment of its own (tools and tests).
    TAppContext(const AppPaths& paths, Prompter& prompter, TRecordEditor& recordEditor,
                TCatalogueDialogs& catalogueDialogs);

private:
    TAppContext(std::unique_ptr<TAppEnvironment> own, TAppEnvironment* borrowed, Prompter& prompter,
                TRecordEditor& recordEditor, TCatalogueDialogs& catalogueDialogs);
    std::unique_ptr<TAppEnvironment> ownEnvironment_;
    TAppEnvironment& environment_;

public:
    AppPaths& paths;
    Prompter& prompter;
    TIniConfig& config;
    TMainDataModule dm;
    CatalogueSession session;
    TCatalogueLifecycle lifecycle;
    TVolumes& volumes;
    TFileImporter fileImporter;
};

}  // namespace pellmora
