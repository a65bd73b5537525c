/*
 * Builds the program's long-lived objects in dependency order. First comes the environment (paths,
 * configuration and volumes), which is either borrowed from the caller or owned by the context.
 * After it come the data module, the catalogue lifecycle and the file importer, all of which use
 * that environment. Both public constructors delegate to one private constructor, which decides
 * which environment the reference members bind to. The data module's hooks are set last, so that
 * importing a file into a record goes through the importer and every added record registers its
 * file's volume.
 */
#include "shell/AppCore.h"

#include <QSysInfo>

#include "app/Prompter.h"
#include "catalogue/CatalogueVolumes.h"

namespace pellmora {

TAppEnvironment::TAppEnvironment(const AppPaths& p) : paths(p), config(p.configFile(), p) {}

TAppContext::TAppContext(TAppEnvironment& env, Prompter& pr, TRecordEditor& editor,
                         TCatalogueDialogs& catalogueDialogs)
    : TAppContext(nullptr, &env, pr, editor, catalogueDialogs) {}

TAppContext::TAppContext(const AppPaths& p, Prompter& pr, TRecordEditor& editor,
                         TCatalogueDialogs& catalogueDialogs)
    : TAppContext(std::make_unique<TAppEnvironment>(p), nullptr, pr, editor, catalogueDialogs) {}

TAppContext::TAppContext(std::unique_ptr<TAppEnvironment> own, TAppEnvironment* borrowed,
                         Prompter& pr, TRecordEditor& editor, TCatalogueDialogs& catalogueDialogs)
    : ownEnvironment_(std::move(own)),
      environment_(borrowed ? *borrowed : *ownEnvironment_),
      paths(environment_.paths),
      prompter(pr),
      config(environment_.config),
      dm(pr, editor),
      lifecycle(paths, config, dm, pr, catalogueDialogs, session),
      volumes(environment_.volumes),
      fileImporter(config, pr, volumes) {
    // One program folder of one user on one machine is one importing client.
    dm.ClientName =
        QSysInfo::machineHostName() + "/" + qEnvironmentVariable("USER") + "/" + paths.configFile();
    // The lambdas capture this, so they rely on volumes and fileImporter, which are members of the
    // same context that owns dm.
    dm.FillRecordFromFile = [this](TMainDataModule& m, const QString& path) {
        // A drive plugged in since the mount table was read is read now.
        volumes.RefreshIfStale(path);
        return fileImporter.ImportFileIntoRecord(m.MainTable, path);
    };
    dm.FileRecordAdded = [this](TMainDataModule& m, qint64 n, const QString& path) {
        cataloguevolumes::RememberFile(m.MainADOConnection, volumes, n, path);
    };
}

}  // namespace pellmora
