// The main window's texts that a language file replaces, and the preferences that choose it.
#include <QAction>
#include <QDockWidget>

#include "app/IniUnit.h"
#include "app/LanguageFile.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/CommandTable.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/DescriptionPanel.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/PreviewPanel.h"
#include "browser/ui/PreviewView.h"
#include "catalogue/ui/PrefUnit.h"
#include "records/ui/RecordActions.h"
#include "shell/ui/MainUnit.h"

namespace pellmora {

namespace {

using K = TTextKind;

// Texts of the frame's own elements, made outside any command table.
const std::vector<TNamedText>& FrameTexts() {
    // Built on the first call and shared by every later one. Each entry ties a language-file text
    // number to an object name. Entries with a kind (hint, placeholder, or combo item with its
    // index) let one widget take several texts, as MenuStyleCombo does with one hint and three
    // items.
    static const std::vector<TNamedText> texts = {
        {121001, "DockableDataPanel"},
        {121002, "DockableActionPanel"},
        {121003, "DockableDiscPanel"},
        {121004, "DockableViewPanel"},
        // The record commands' Operations menu, in the list pop-up and the File menu.
        {122053, "RenameFileItem"},
        {122054, "DeleteFilesRecordsItem"},
        {122055, "DeleteFilesPhantomItem"},
        {122056, "CopyFilesItem"},
        {122057, "MoveFilesItem"},
        {130003, "NewWindowButton"},
        {130211, "ToolsToolbar"},
        {130303, "MenuStyleLabel"},
        {130304, "StyleLabel"},
        {130305, "MenuStyleLabel", K::Hint},
        {130306, "MenuStyleCombo", K::Hint},
        {130307, "StyleLabel", K::Hint},
        {130308, "StyleCombo", K::Hint},
        {130309, "StyleToolbar"},
        {130310, "MenuStyleCombo", K::Item, 0},
        {130311, "MenuStyleCombo", K::Item, 1},
        {130312, "MenuStyleCombo", K::Item, 2},
        {130403, "WorkSpaces", K::Hint},
        {130404, "WorkSpaceToolbar"},
        {130405, "WorkSpaces", K::Placeholder},
        {130503, "WindowListItem"},
        {130504, "TinyMenuButton"},
        {130505, "TinyMenuButton", K::Hint},
        {130506, "NewWindowButton", K::Hint},
        {130507, "WindowListToolbar"},
    };
    return texts;
}

// Copies from's slots after those already in to, keeping their order.
void append(std::vector<TTextSlot>& to, const std::vector<TTextSlot>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// Gathers every slot a language file can replace: the command table's first, then the data
// panel's, the action panel's, the preview view's and the frame's own.
std::vector<TTextSlot> TfrmMain::TextSlots() {
    std::vector<TTextSlot> slots = commands_->TextSlots();
    append(slots, dataPanel_->TextSlots());
    append(slots, actionPanel_->TextSlots());
    append(slots, previewPanel_->View()->TextSlots());
    append(slots, NamedTextSlots(*this, FrameTexts()));
    return slots;
}

void TfrmMain::ApplyLanguageAtStart() {
    const TIniConfig& c = ctx_.config;
    langFilePath_ = ResolveLanguagePath(c.LangFile, c.LanguagesFolder, c.SharedLanguagesFolder());
    // The data panel and the record actions get the language before loading, so they hold it even
    // when no file loads.
    dataPanel_->SetLanguage(*language_);
    records_->Language = language_.get();
    // A file that cannot be read leaves the built-in texts, without a word.
    if (langFilePath_.isEmpty() || !language_->LoadLanguageFile(langFilePath_)) return;
    ApplyLanguage(TextSlots(), *language_);
    // The texts composed while the program runs.
    TPreviewView* preview = previewPanel_->View();
    // TextOr keeps the current text when the file lacks an entry; number 121004 serves both as the
    // preview dock's title and the preview label.
    preview->Label = language_->TextOr(121004, preview->Label);
    preview->MonitorFormat = language_->TextOr(125015, preview->MonitorFormat);
    descriptionPanel_->Tree()->Uncategorised =
        language_->TextOr(122060, descriptionPanel_->Tree()->Uncategorised);
    // Called last, once the loaded texts are in place.
    dataPanel_->NavigatorCaptionUpdate();
}

void TfrmMain::PreferencesItemClick() {
    {
        // The block ends the dialog before ApplySettings reads the configuration it edited.
        TfrmPreferences dialog(ctx_.config, ctx_.prompter, browser_.AllCategories, this);
        dialog.exec();
    }
    ApplySettings();
}

}  // namespace pellmora
