#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace pellmora {

// "Rename file...": a new name for a record's file.
class TfrmFileRename : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFileRename(const QString& path, QWidget* parent = nullptr);

    QLabel* FolderLabel = nullptr;
    QComboBox* NameCombo = nullptr;
    QPushButton* OpenBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    QString Folder() const { return folder_; }
    QString OldName() const { return oldName_; }
    // What opening the combo box's list does.
    void RebuildList();
    // What the dialog does each time it becomes active.
    void SelectNamePart();

protected:
    void changeEvent(QEvent* event) override;

private:
    QString folder_;
    QString oldName_;
};

// On "&OK" path becomes the folder followed by the new name.
bool RenameFileDialog(QString& path, QWidget* parent = nullptr);

}  // namespace pellmora
