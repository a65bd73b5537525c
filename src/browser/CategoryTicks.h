#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace pellmora {

// Ticks of the category selection dialog: entry 0 is "<uncategorised>" (the
// empty text), then the catalogue's categories in the order given.
QVector<bool> InitialCategoryTicks(const QStringList& allCategories, const QStringList& selected);
// The selected list for a set of ticks.
QStringList TickedCategories(const QStringList& allCategories, const QVector<bool>& ticks);

}  // namespace pellmora
