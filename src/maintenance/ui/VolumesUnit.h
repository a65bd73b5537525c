#pragma once

#include <QDialog>

#include "platform/Volumes.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pellmora {

class Prompter;
class TDbConnection;

// Every volume the catalogue's records are on, plugged in or not: the user
// names one for the catalogue or forgets it (its records stay).
class TfrmVolumes : public QDialog {
    Q_OBJECT
public:
    enum Column { Label, Uuid, Type, Size, Records, Connected, LastMountPoint, LastSeen, Count };

    TfrmVolumes(TDbConnection& conn, const TVolumes& volumes, Prompter& prompter,
                QWidget* parent = nullptr);

    // Reads the volumes again, and what is mounted now.
    void Reload();
    // The volume's key in a row of the list.
    QString KeyOfRow(int row) const;
    void RenameRow(int row);
    void ForgetRow(int row);

    QTreeWidget* List = nullptr;
    QPushButton* RenameButton = nullptr;
    QPushButton* ForgetButton = nullptr;
    QLabel* StatusLabel = nullptr;

private:
    int currentRow() const;

    TDbConnection& conn_;
    TVolumes volumes_;
    Prompter& prompter_;
};

}  // namespace pellmora
