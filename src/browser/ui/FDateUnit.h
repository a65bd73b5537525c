/*
 * Declares the date-range dialog. Its constructor builds the two public pickers and the error
 * label, and private handlers keep them consistent. Each picker's Enable box tells whether that
 * bound applies, and the date getters read the pickers directly.
 */
#pragma once

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace pellmora {

// "Set Date range...": optional start and end days.
class TfrmDateFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateFilter(QWidget* parent = nullptr);

    struct Picker {
        QGroupBox* Group = nullptr;
        QCheckBox* Enable = nullptr;
        QSpinBox* Year = nullptr;
        QComboBox* Month = nullptr;
        QComboBox* Day = nullptr;
    };
    Picker Start, End;
    QLabel* ErrorLabel = nullptr;
    QPushButton* OkBtn = nullptr;

    bool IsStart() const;
    bool IsEnd() const;
    QDate StartDate() const;
    QDate EndDate() const;

private:
    void makePicker(Picker& p, const QString& title, int year);
    void RebuildDays(Picker& p);
    void Validate();
    QDate dateOf(const Picker& p) const;
};

}  // namespace pellmora
