#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace pellmora {

// "Import...": what "Add..." adds.
class TdlgAdd : public QDialog {
    Q_OBJECT
public:
    explicit TdlgAdd(QWidget* parent = nullptr);

    QRadioButton* Option[5] = {};
    QPushButton* NextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The chosen option (AddAction), -1 when none.
    int Chosen() const;
    // Shows the dialog; the chosen option on "&Next", -1 otherwise.
    static int Choose(QWidget* parent = nullptr);
};

}  // namespace pellmora
