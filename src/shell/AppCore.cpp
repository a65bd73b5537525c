#include "shell/AppCore.h"

#include "app/Prompter.h"

namespace pellmora {

TAppContext::TAppContext(const AppPaths& p, Prompter& pr)
    : paths(p),
      prompter(pr),
      config(p.configFile(), p),
      dm(pr),
      lifecycle(paths, config, dm, pr, session),
      fileImporter(config, pr, volumes) {
    dm.FillRecordFromFile = [this](TMainDataModule& m, const QString& path) {
        return fileImporter.ImportFileIntoRecord(m.MainTable, path);
    };
}

}  // namespace pellmora
