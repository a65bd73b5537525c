#pragma once

namespace pellmora {

class QtRecordEditor;
class TAppContext;
class TRecordActions;
class TfrmMain;

// Hooks the record commands into the main window's menus, toolbars, links,
// list pop-up, keys and drops, and the record edit dialog into the window.
TRecordActions* InstallRecordActions(TfrmMain& window, TAppContext& ctx, QtRecordEditor& editor);

}  // namespace pellmora
