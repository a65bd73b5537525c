#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

#include "records/RecordCommands.h"

class QAbstractItemView;
class QAction;
class QMenu;
class QMimeData;
class QWidget;

namespace pellmora {

class Prompter;
class TLanguage;
class TMainDataModule;
class TMainListModel;
class TSourceDialogs;
class TVolumes;

// What the record commands work with.
struct TRecordServices {
    TMainDataModule& dm;
    Prompter& prompter;
    TSourceDialogs& sourceDialogs;
    const TVolumes& volumes;
    QString programDir;  // where the codec tool lives
};

// The record commands as the main window offers them: handlers over the
// list's selection, the rating, genre, category and operations menus, the
// pop-up's enabling rules and file drops.
class TRecordActions : public QObject, public TRecordCommandsHost {
    Q_OBJECT
public:
    TRecordActions(const TRecordServices& services, QAbstractItemView* list, TMainListModel* model,
                   QWidget* window);
    ~TRecordActions() override;

    TRecordCommands Commands;

    // What the main window does for the commands.
    std::function<void()> RefreshList;
    std::function<void()> ShowLastImported;
    std::function<QStringList()> Categories;  // the all-categories list
    const TLanguage* Language = nullptr;      // for the menus' composed texts
    std::function<bool(const QString& folder)> OpenFolderScan;
    std::function<void()> CheckAliases;

    // Record numbers and captions of the selected rows, in list order.
    QStringList SelectedNumbers() const;
    QStringList SelectedCaptions() const;
    // The record of the current (focused, selected) row, empty when none.
    QString SelectedRecordNumber() const;

    void ImportFileClick();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void RenameClick();
    void OpenClick();
    void CodecInfoClick();
    void CopyTitlesClick();
    void SelectAllClick();
    void InvertClick();
    void RenameFileClick();
    void DeleteFilesAndRecordsClick();
    void DeleteFilesKeepPhantomClick();
    void RatingClick(int rating);
    void GenreClick(int genreId);
    void CategoryClick(int entry,
                       const QString& text);  // entry 0 "Define new...", 1 "<uncategorised>"

    // Submenus of the list pop-up, and the operations menu's items.
    QMenu* RatingMenu = nullptr;
    QMenu* GenreMenu = nullptr;
    QMenu* CategoryMenu = nullptr;
    QAction* RenameFileItem = nullptr;
    QAction* CopyFilesItem = nullptr;
    QAction* MoveFilesItem = nullptr;
    QAction* DeleteFilesRecordsItem = nullptr;
    QAction* DeleteFilesPhantomItem = nullptr;
    void FillOperationsMenu(QMenu* menu);

    // The genre menu follows the catalogue's genre table.
    void RebuildGenreMenu();
    void RatingMenuShow();
    void GenreMenuShow();
    void CategoryMenuShow();

    // Text/uri-list drops onto target are imported.
    void AcceptFileDrops(QWidget* target);
    static bool CanDrop(const QMimeData* mime);
    void DropMime(const QMimeData* mime);

    // TRecordCommandsHost
    bool renameFileDialog(QString& path) override;
    bool openWithDefaultProgram(const QString& path) override;
    bool openFolderScan(const QString& folder) override;
    int chooseAddAction() override;
    void checkAliases() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(ListUpdate update);

    QAbstractItemView* list_;
    TMainListModel* model_;
    QWidget* window_;
};

// Why the desktop's opener (xdg-open) could not open path: its exit code and
// what it wrote to its error output.
QString OpenerFailure(const QString& path, int exitCode, const QByteArray& errorOutput);

// Opens the file at absolute with the desktop's program for its type, through xdg-open run
// under owner, so that a failure reaches failed with its reason (later, on owner's thread).
// False at once when the system has no opener at all.
bool OpenWithDesktop(const QString& absolute, QObject* owner,
                     const std::function<void(const QString& reason)>& failed);
// The reason given when OpenWithDesktop returns false.
QString NoOpenerReason();

// The pop-up's enabling rules: names of the actions that need a selected row,
// and of the submenus shown only then.
void UpdateListPopup(QMenu* popup, bool rowSelected);

}  // namespace pellmora
