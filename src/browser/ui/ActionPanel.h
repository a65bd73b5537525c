#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "browser/RecordQuery.h"
#include "browser/ui/LanguageTexts.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace pellmora {

class Prompter;
class TMainDataModule;
class TTagEditor;
class TTagPanel;

// The action panel: a page switcher over pages of command links, the tag page
// and the search page.
class TActionPanel : public QWidget {
    Q_OBJECT
public:
    enum Page { ActionsPage, ImportPage, ExportPage, TagsPage, SearchPage };

    TActionPanel(TMainDataModule& dm, Prompter& prompter, TTagEditor& tagEditor,
                 QWidget* parent = nullptr);

    TTagPanel* TagPanel() const { return TagsPanel; }

    // Shows a page and checks its button.
    void ShowPage(int page);
    // The checked page button, 0 when none is checked.
    int CurrentPage() const;
    // The tag list's view: 1 for icons, 0 for a list.
    int TagListStyle() const;
    void SetTagListStyle(int style);
    // A link at the end of the named page ("Actions", "Import", "Export"); none when
    // there is no such page.
    QLabel* AddLink(const QString& pageName, const QString& caption);
    // The panel's own texts that a language file may replace (links come from the table).
    std::vector<TTextSlot> TextSlots();

    QString SearchText() const;
    TSearchInfo SearchOptions() const;
    // Called when the user starts a search.
    std::function<void()> onSearch;
    // Called when the search text or options changed by the user's hand: once for keys
    // typed in quick succession, with the text as it is by then.
    std::function<void()> onTyped;
    // Called soon after the search text gets the focus: a search is likely to be typed.
    std::function<void()> onSearchFocus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* CreateSearchPage();

    QWidget* ActionsToolbar = nullptr;  // the page buttons, in rows that fit the panel
    QStackedWidget* ActionPages = nullptr;
    QActionGroup* PageGroup = nullptr;
    TTagPanel* TagsPanel = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QMenu* SearchOptionsMenu = nullptr;
    QAction* SearchCaseItem = nullptr;
    QAction* SearchWholeWordsItem = nullptr;
    QAction* SearchTitlesItem = nullptr;
    QAction* SearchAltTitlesItem = nullptr;
    QAction* SearchKeywordsItem = nullptr;
    QAction* SearchNotesItem = nullptr;
    int lastSearchPageWidth_ = -1;
};

}  // namespace pellmora
