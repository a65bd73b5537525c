#pragma once

#include <vector>

#include "browser/ui/CommandTable.h"

namespace pellmora {

class TfrmMain;

// The main window's command table. A new command is one row here and a handler.
std::vector<TCommand> MainCommandTable(TfrmMain& w);

}  // namespace pellmora
