/*
 * Builds the date-range dialog from two pickers, Start and End. In each, a checkbox enables a year
 * spin box, a month combo and a day combo. A change to a picker's year or month rebuilds its day
 * list. Any change then validates the whole range again. Validation writes the error label and
 * enables OK only when the range is accepted. Callers read IsStart, IsEnd, StartDate and EndDate
 * after the dialog closes.
 */
#include "browser/ui/FDateUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "browser/BrowserState.h"

namespace pellmora {

TfrmDateFilter::TfrmDateFilter(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDateFilter");
    setWindowTitle("Set Date range...");
    auto* layout = new QVBoxLayout(this);
    // Start opens at the first year of the spin box's range and End at the last.
    makePicker(Start, "Start Date", 1980);
    makePicker(End, "End Date", 2050);
    layout->addWidget(Start.Group);
    layout->addWidget(End.Group);
    ErrorLabel = new QLabel;
    ErrorLabel->setStyleSheet("color: #b00000;");
    // Room for the message is kept from the start, so the controls never move when it shows.
    bool ok = false;
    ErrorLabel->setText(ValidateDateRange(true, 2000, 1, 2, true, 2000, 1, 1, &ok));
    ErrorLabel->setMinimumSize(ErrorLabel->sizeHint());
    ErrorLabel->clear();
    layout->addWidget(ErrorLabel);
    auto* buttons = new QDialogButtonBox;
    OkBtn = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    OkBtn->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Validate();
}

void TfrmDateFilter::makePicker(Picker& p, const QString& title, int year) {
    p.Group = new QGroupBox(title);
    p.Enable = new QCheckBox("Enable");
    p.Year = new QSpinBox;
    p.Year->setRange(1980, 2050);
    p.Year->setValue(year);
    p.Month = new QComboBox;
    p.Month->addItems(
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"});
    p.Day = new QComboBox;
    auto* row = new QHBoxLayout;
    row->addWidget(p.Year);
    row->addWidget(p.Month);
    row->addWidget(p.Day);
    auto* box = new QVBoxLayout(p.Group);
    box->addWidget(p.Enable);
    box->addLayout(row);
    RebuildDays(p);
    p.Day->setCurrentIndex(0);
    // These stay disabled until Enable is checked; the toggled handler switches all three
    // together.
    for (QWidget* w : {static_cast<QWidget*>(p.Year), static_cast<QWidget*>(p.Month),
                       static_cast<QWidget*>(p.Day)})
        w->setEnabled(false);
    // The lambdas hold p by reference; p is the member Start or End, so the reference lasts as
    // long as the dialog.
    connect(p.Enable, &QCheckBox::toggled, this, [this, &p](bool on) {
        p.Year->setEnabled(on);
        p.Month->setEnabled(on);
        p.Day->setEnabled(on);
        Validate();
    });
    connect(p.Year, &QSpinBox::valueChanged, this, [this, &p] {
        RebuildDays(p);
        Validate();
    });
    connect(p.Month, &QComboBox::currentIndexChanged, this, [this, &p] {
        RebuildDays(p);
        Validate();
    });
    connect(p.Day, &QComboBox::currentIndexChanged, this, [this] { Validate(); });
}

// Refills the day combo with the month's length and keeps the chosen index when it still exists.
// Moving 31 Jan to Feb 2001 gives index 30 against 28 days, so it falls back to day 1. Signals are
// blocked during the refill, so it fires no Validate; each caller validates once afterwards.
void TfrmDateFilter::RebuildDays(Picker& p) {
    const int keep = p.Day->currentIndex();
    const int days = DaysInMonth(p.Year->value(), p.Month->currentIndex() + 1);
    p.Day->blockSignals(true);
    p.Day->clear();
    for (int d = 1; d <= days; ++d) p.Day->addItem(QString::number(d));
    p.Day->setCurrentIndex(keep >= 0 && keep < days ? keep : 0);
    p.Day->blockSignals(false);
}

// The combo indexes are zero-based, so index 0 of Month and of Day means January and day 1.
QDate TfrmDateFilter::dateOf(const Picker& p) const {
    return QDate(p.Year->value(), p.Month->currentIndex() + 1, p.Day->currentIndex() + 1);
}

void TfrmDateFilter::Validate() {
    bool ok = false;
    const QDate s = dateOf(Start), e = dateOf(End);
    ErrorLabel->setText(ValidateDateRange(IsStart(), s.year(), s.month(), s.day(), IsEnd(),
                                          e.year(), e.month(), e.day(), &ok));
    // OK stays disabled while ValidateDateRange reports the range as not acceptable, so the dialog
    // cannot be accepted with that range.
    OkBtn->setEnabled(ok);
}

bool TfrmDateFilter::IsStart() const { return Start.Enable->isChecked(); }
bool TfrmDateFilter::IsEnd() const { return End.Enable->isChecked(); }
QDate TfrmDateFilter::StartDate() const { return dateOf(Start); }
QDate TfrmDateFilter::EndDate() const { return dateOf(End); }

}  // namespace pellmora
