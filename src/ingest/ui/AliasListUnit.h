#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "ingest/Aliases.h"

class QTreeWidget;
class QPushButton;

namespace pellmora {

class Prompter;
class TMainDataModule;

// The alias list dialog: every stored alias, added, removed and edited here
// and written to the catalogue only on "&OK".
class TfrmAliasList : public QDialog {
    Q_OBJECT
public:
    TfrmAliasList(TMainDataModule& dm, Prompter& prompter, TAliasDialogs& dialogs,
                  QWidget* parent = nullptr);

    QTreeWidget* List = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* OkBtn = nullptr;

    // The rows as they stand, and the numbers put on the removed list.
    const QList<TAliasInfo>& Rows() const { return rows_; }
    const QStringList& Removed() const { return removed_; }

    void FormShow();
    void AddBtnClick();
    void RemoveBtnClick();
    void EditBtnClick();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillRow(int row);
    void UpdateButtons();
    TMainDataModule& dm_;
    Prompter& prompter_;
    TAliasDialogs& dialogs_;
    QList<TAliasInfo> rows_;
    QStringList removed_;
};

// The alias dialogs as the program shows them.
class TQtAliasDialogs : public TAliasDialogs {
public:
    TQtAliasDialogs(TMainDataModule& dm, Prompter& prompter, QWidget* parent = nullptr)
        : dm_(dm), prompter_(prompter), parent_(parent) {}
    bool EditAliasList() override;
    bool EditAliasProperties(const QString& caption, TAliasInfo& alias) override;

private:
    TMainDataModule& dm_;
    Prompter& prompter_;
    QWidget* parent_;
};

}  // namespace pellmora
