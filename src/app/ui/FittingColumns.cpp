/*
 * Keeps chosen columns of a QTreeView just wide enough for their header and contents. Restart
 * records each column's current width as its floor. Fit sets each width to the contents' need,
 * capped by widest_ and never below the floor. The model's change signals trigger Fit. The
 * header's sectionResized marks a column as user-sized, after which Fit leaves it alone. The
 * object is a child of the view, so it is destroyed with it.
 */
#include "app/ui/FittingColumns.h"

#include <QHeaderView>
#include <QTreeView>

namespace pellmora {

int WholeWidth(const QTreeView* view, int column) {
    // QTreeView hides the hint it gives as an item view.
    const auto* items = static_cast<const QAbstractItemView*>(view);
    return qMax(view->header()->sectionSizeHint(column), items->sizeHintForColumn(column));
}

TFittingColumns::TFittingColumns(QTreeView* view, const QList<int>& columns, int widest)
    : QObject(view), view_(view), widest_(widest) {
    Restart(columns);
    QHeaderView* header = view_->header();
    // Fit's own setColumnWidth also emits sectionResized; fitting_ keeps those calls from counting
    // as the user's sizing.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // The header also sizes its stretching last column by itself.
        if (!fitting_ && columns_.contains(column) &&
            !(view_->header()->stretchLastSection() && column == view_->header()->count() - 1))
            userSized_.insert(column);
    });
    QAbstractItemModel* model = view_->model();
    const auto fit = [this] { Fit(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, fit);
    connect(model, &QAbstractItemModel::dataChanged, this, fit);
    connect(model, &QAbstractItemModel::modelReset, this, fit);
    connect(model, &QAbstractItemModel::layoutChanged, this, fit);
    connect(model, &QAbstractItemModel::headerDataChanged, this, fit);
    Fit();
}

void TFittingColumns::Restart(const QList<int>& columns) {
    columns_ = columns;
    least_.clear();
    // least_ runs parallel to columns_: least_[i] is the floor of columns_[i].
    for (int c : columns_) least_ << view_->columnWidth(c);
    userSized_.clear();
}

void TFittingColumns::Fit() {
    QHeaderView* header = view_->header();
    fitting_ = true;
    for (int i = 0; i < columns_.size(); ++i) {
        const int c = columns_[i];
        // Columns beyond the header's count, such as those of a model with fewer columns, are
        // skipped.
        if (c >= header->count() || userSized_.contains(c)) continue;
        int need = WholeWidth(view_, c);
        if (widest_ > 0) need = qMin(need, widest_);
        // For example, with a floor of 80, widest_ 200 and a need of 300, the width is 200; with a
        // need of 50 it is 80.
        const int width = qMax(least_[i], need);
        if (view_->columnWidth(c) != width) view_->setColumnWidth(c, width);
    }
    fitting_ = false;
}

}  // namespace pellmora
