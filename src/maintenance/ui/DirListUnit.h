#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QListWidget;
class QMenu;
class QToolBar;

namespace pellmora {

class Prompter;

// "Edit directory list for autofix broken links...": the folders the automatic
// link fix looks in, in order.
class TfrmDirList : public QDialog {
    Q_OBJECT
public:
    TfrmDirList(const QStringList& folders, Prompter& prompter, QWidget* parent = nullptr);

    QToolBar* ToolBar = nullptr;
    QAction* AddBtn = nullptr;
    QAction* RemoveBtn = nullptr;
    QAction* MoveUpBtn = nullptr;
    QAction* MoveDownBtn = nullptr;
    QAction* LoadBtn = nullptr;
    QAction* SaveBtn = nullptr;
    QMenu* ListMenu = nullptr;
    QAction* ClearItem = nullptr;
    QAction* RemoveUnexistingItem = nullptr;
    QListWidget* DirList = nullptr;

    QStringList Lines() const;
    void AddBtnClick();
    void RemoveBtnClick();
    void MoveBtnClick(int step);
    void LoadBtnClick();
    void SaveBtnClick();
    void RemoveUnexistingClick();

    // Edits folders in the dialog; true (and folders replaced) on "&OK".
    static bool Edit(QStringList& folders, Prompter& prompter, QWidget* parent = nullptr);

private:
    void setLines(const QStringList& lines);
    Prompter& prompter_;
};

}  // namespace pellmora
