#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "browser/RecordQuery.h"
#include "browser/ui/LanguageTexts.h"
#include "catalogue/ChangeLog.h"

class QAbstractItemView;
class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QTimer;
class QTreeView;

namespace pellmora {

class Prompter;
class TBrowserState;
class TIniConfig;
class TLanguage;
class TMainDataModule;
class TMainCommands;
class TMainListModel;
struct TAppearance;
struct TCommand;

// The DataBase panel: the list's toolbar, the category navigator, the filter bar,
// the list itself with its popup menu, and the status line.
class TDataBasePanel : public QWidget {
    Q_OBJECT
public:
    TDataBasePanel(TBrowserState& browser, TMainDataModule& dm, const TIniConfig& config,
                   Prompter& prompter, QWidget* parent = nullptr);
    ~TDataBasePanel() override;

    TMainListModel* Model() const { return model_; }
    // The list, for the commands that act on its selection and take drops on it.
    QAbstractItemView* ListView() const;
    QMenu* Popup() const { return ListPopup; }
    // True while RefreshList rebuilds the rows: selection changes then are not the user's.
    bool Updating() const { return updating_; }
    // False while the catalogue server cannot be reached: the rows are those of before.
    bool RowsCurrent() const { return !lost_; }
    QString StatusText() const;

    // Runs the query again; selection, focus and the top row follow their records.
    void RefreshList();
    // Narrows the list to a search for the text typed so far, from the rows held in
    // memory (read once when the filters or the options change) instead of a new walk.
    void ShowTypedSearch(const QString& text, const TSearchInfo& options);
    // Reads the rows a typed search narrows ahead of the first key.
    void PrepareTypedSearch(const TSearchInfo& options);
    bool TypedSearchReady() const { return searchIndex_.Built(); }
    // Shows these records as they are stored now, whoever changed them (a command,
    // another program through the change log, later a server's notices): each is
    // read again by number and put at its sorted place, or taken out when it is
    // gone or filtered out. Selection, focus and the top row stay on their records.
    // Many numbers at once make one full refresh instead.
    void ApplyChanges(const QList<qint64>& added, const QList<qint64>& changed,
                      const QList<qint64>& removed);
    // Brings the list up to the catalogue's change log (writes of this program and
    // of others since the last look); a full refresh when the log cannot tell.
    void FollowCatalogue();
    void FillInfoColumn();
    void UpdateStatus();
    QString SelectedRecordNumber() const;
    void SetInfoMode(int mode);
    void NavigatorCaptionUpdate();
    void ApplySettings();
    void ResizeColumns();
    void SelectFirstRow();
    // The list's stored view state: Info mode and widths, sort, show-all scope.
    void CaptureViewState(TAppearance& a) const;
    void ApplyViewState(const TAppearance& a);
    void SelectAllRows();
    void InvertSelection();

    void ShowAllClick();
    void BackClick();
    void ForwardClick();
    void HeaderClick(int column);
    void DblClick();

    // The list toolbar's command table.
    std::vector<TCommand> CommandTable();
    // The panel's texts that a language file may replace.
    std::vector<TTextSlot> TextSlots();
    // The language of the texts the panel composes ("All categories", ...).
    void SetLanguage(const TLanguage& language) { language_ = &language; }

Q_SIGNALS:
    // The rows were read anew: the records they show may have changed or gone.
    void refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InfoEdgeDrag(QEvent* event);
    void CreateToolbar();
    // "Show all" in all categories or in the current one.
    void SetShowAllScope(bool all);
    int CheckedInfoMode() const;
    void CreateNavigator();
    void CreateFilterBar();
    void CreateList();
    void RebuildNavigator();
    void UpdateFilterBar();
    // The server closed the connection: tries it again, each wait twice the last.
    void FollowLostServer();
    void MarkRowsCurrent(bool current);
    // Puts new rows in the list by fill; selection, focus and the top row follow
    // their records.
    void replaceRows(const std::function<void()>& fill);

    TBrowserState& browser_;
    TMainDataModule& dm_;
    const TIniConfig& config_;
    Prompter& prompter_;
    TMainListModel* model_ = nullptr;
    TChangeFeed feed_;
    TSearchIndex searchIndex_;       // for a search typed key by key; cleared when rows change
    QTimer* followTimer_ = nullptr;  // looks for others' commits while idle
    bool lost_ = false;
    int retryMs_ = 0;
    QElapsedTimer sinceTry_;
    std::unique_ptr<TMainCommands> commands_;
    const TLanguage* language_ = nullptr;

    QToolBar* DataBaseToolbar = nullptr;
    QToolBar* NavToolbar = nullptr;
    QToolBar* FilterToolbar = nullptr;
    QToolButton* NavItem = nullptr;
    QCheckBox* MatchCheck = nullptr;
    QCheckBox* NotCheck = nullptr;
    QTreeView* MainListView = nullptr;
    QLabel* StatusLabel = nullptr;
    QMenu* ListPopup = nullptr;
    QAction* ShowAllBtn = nullptr;
    QAction* ShowAllAllItem = nullptr;
    QAction* ShowAllCurrentItem = nullptr;
    QActionGroup* InfoGroup = nullptr;
    bool updating_ = false;
    int infoDragStartX_ = -1;  // a drag of the Info column's left edge is running
    int infoDragStartWidth_ = 0;
    int infoWidths_[8] = {};
    // The Info mode has no stored width yet: the column fits its header and values.
    bool infoFits_ = true;
};

}  // namespace pellmora
