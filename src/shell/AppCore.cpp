#include "shell/AppCore.h"

#include "app/Prompter.h"

namespace pellmora {

TAppContext::TAppContext(const AppPaths& p, Prompter& pr, TRecordEditor& editor)
    : paths(p),
      prompter(pr),
      config(p.configFile(), p),
      dm(pr, editor),
      lifecycle(paths, config, dm, pr, session),
      fileImporter(config, pr, volumes) {
    dm.FillRecordFromFile = [this](TMainDataModule& m, const QString& path) {
        return fileImporter.ImportFileIntoRecord(m.MainTable, path);
    };
}

}  // namespace pellmora
