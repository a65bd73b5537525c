/*
 * Implements the category dialog as a checkable list. Row 0 stands for uncategorised records, and
 * rows 1 to n show allCategories in order. InitialCategoryTicks supplies the starting ticks and
 * TickedCategories turns the ticks back into names. SelectCategories runs the dialog modally and
 * replaces selected only when OK is pressed.
 */
#include "browser/ui/SelCategUnit.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/CategoryTicks.h"

namespace pellmora {

TfrmSelCategories::TfrmSelCategories(const QStringList& allCategories, const QStringList& selected,
                                     QWidget* parent)
    : QDialog(parent), all_(allCategories) {
    setObjectName("frmSelCategories");
    setWindowTitle("Select categories...");
    setMinimumSize(270, 240);
    CategoryList = new QListWidget;
    const QVector<bool> ticks = InitialCategoryTicks(allCategories, selected);
    for (int i = 0; i < ticks.size(); ++i) {
        auto* item =
            new QListWidgetItem(i == 0 ? QString("<uncategorised>") : allCategories[i - 1]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(ticks[i] ? Qt::Checked : Qt::Unchecked);
        CategoryList->addItem(item);
    }
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CategoryList);
    layout->addWidget(buttons);
    connect(CategoryList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { ItemChanged(item); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Centres the dialog over its parent.
    if (parent) move(parent->geometry().center() - rect().center());
}

void TfrmSelCategories::ItemChanged(QListWidgetItem*) {
    // At least one entry stays ticked.
    for (int i = 0; i < CategoryList->count(); ++i)
        if (CategoryList->item(i)->checkState() == Qt::Checked) return;
    // Ticking row 0 emits itemChanged again; that second call finds a ticked row and returns, so
    // the recursion stops.
    CategoryList->item(0)->setCheckState(Qt::Checked);
}

QStringList TfrmSelCategories::Selected() const {
    QVector<bool> ticks;
    for (int i = 0; i < CategoryList->count(); ++i)
        ticks << (CategoryList->item(i)->checkState() == Qt::Checked);
    return TickedCategories(all_, ticks);
}

bool SelectCategories(const QStringList& allCategories, QStringList& selected, QWidget* parent) {
    TfrmSelCategories dlg(allCategories, selected, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    selected = dlg.Selected();
    return true;
}

}  // namespace pellmora
