#pragma once

#include <QDialog>

#include "ingest/Aliases.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pellmora {

class Prompter;

// The alias properties dialog: name, folder, mask and the subfolder flag of one alias.
class TfrmAliasProp : public QDialog {
    Q_OBJECT
public:
    TfrmAliasProp(const QString& caption, TAliasInfo& alias, Prompter& prompter,
                  QWidget* parent = nullptr);

    QLineEdit* NameEdit = nullptr;
    QLineEdit* PathEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QComboBox* MaskCombo = nullptr;
    QCheckBox* SubdirsCheck = nullptr;
    QPushButton* OkBtn = nullptr;

    void BrowseBtnClick();
    void accept() override;

private:
    void UpdateOk();
    TAliasInfo& alias_;
    Prompter& prompter_;
};

}  // namespace pellmora
