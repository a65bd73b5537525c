#pragma once

#include <QDialog>
#include <memory>

#include "catalogue/DBSelectLogic.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pellmora {

class Prompter;
class TCatalogueLifecycle;
class TIniConfig;

// The catalogue selection dialog; TDBSelectLogic does its work.
class TfrmDBSelect : public QDialog {
    Q_OBJECT
public:
    TfrmDBSelect(const AppPaths& paths, TIniConfig& config, TCatalogueLifecycle& lifecycle,
                 Prompter& prompter, int mode, bool cancellable = false, QWidget* parent = nullptr);
    // exec()'s result when left with "Cancel".
    static constexpr int kCancelled = 2;
    ~TfrmDBSelect() override;

    TDBSelectLogic& Logic() { return *logic_; }

    QLabel* TBXLabel1 = nullptr;
    QRadioButton* TBXRadioButton1 = nullptr;
    QLabel* TBXLabel2 = nullptr;
    QLabel* TBXLabel5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QRadioButton* TBXRadioButton2 = nullptr;
    QLabel* TBXLabel3 = nullptr;
    QLabel* TBXLabel6 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    // A catalogue on a PostgreSQL server.
    QRadioButton* ServerRadio = nullptr;
    QLineEdit* HostEdit = nullptr;
    QLineEdit* PortEdit = nullptr;
    QLineEdit* DatabaseEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QPushButton* TestServerBtn = nullptr;
    QRadioButton* TBXRadioButton3 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QLabel* TBXLabel4 = nullptr;
    QCheckBox* TBXCheckBox1 = nullptr;
    QLabel* TBXLink1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* CancelBtn = nullptr;  // only while a catalogue is open

    // Escape and the window's close box: "Cancel" when offered, else "E&xit".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void UpdateControls();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void TBXCheckBox1Click();
    void ServerFieldsEdited();

    bool cancellable_ = false;

public:
    // What the server's rows add to the dialog's height.
    int ServerSectionHeight() const;

private:
    const AppPaths& paths_;
    Prompter& prompter_;
    std::unique_ptr<TDBSelectLogic> logic_;
    bool shown_ = false;
    bool updating_ = false;
    QGridLayout* serverGrid_ = nullptr;
};

}  // namespace pellmora
