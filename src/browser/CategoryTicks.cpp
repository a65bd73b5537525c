/*
 * Maps a category selection list to dialog ticks and back, with tick 0 standing for the empty
 * uncategorised name.
 */
#include "browser/CategoryTicks.h"

namespace pellmora {

QVector<bool> InitialCategoryTicks(const QStringList& allCategories, const QStringList& selected) {
    QVector<bool> ticks(allCategories.size() + 1, false);
    ticks[0] = selected.contains(QString(""));
    // Categories match regardless of case. An index past allCategories reads back as empty text.
    for (int i = 0; i < allCategories.size(); ++i)
        ticks[i + 1] = selected.contains(allCategories[i], Qt::CaseInsensitive);
    return ticks;
}

QStringList TickedCategories(const QStringList& allCategories, const QVector<bool>& ticks) {
    QStringList out;
    for (int i = 0; i < ticks.size(); ++i)
        if (ticks[i]) out << (i == 0 ? QString("") : allCategories.value(i - 1));
    return out;
}

}  // namespace pellmora
