/*
 * Declares a Qt dialog with two password line edits and OK and Cancel buttons; it keeps references
 * to a catalogue lifecycle and a prompter, so both must outlive it.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace pellmora {

class Prompter;
class TCatalogueLifecycle;

// The set-password dialog.
class TfrmSetPass : public QDialog {
    Q_OBJECT
public:
    TfrmSetPass(TCatalogueLifecycle& lifecycle, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* Pass1Edit = nullptr;
    QLineEdit* Pass2Edit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void EditChange();
    void OkBtnClick();

    TCatalogueLifecycle& lifecycle_;
    Prompter& prompter_;
};

}  // namespace pellmora
