#pragma once

#include <QList>
#include <QObject>
#include <QSet>

class QTreeView;

namespace pellmora {

// The width a column of view needs to show its header and its texts whole.
int WholeWidth(const QTreeView* view, int column);

// Columns of a list that show their header and their texts whole: each of the
// given columns is kept as wide as they need, never narrower than the width it
// had when fitting began nor wider than widest pixels (0: no limit). A column
// the user sizes keeps the user's width from then on.
class TFittingColumns : public QObject {
    Q_OBJECT
public:
    TFittingColumns(QTreeView* view, const QList<int>& columns, int widest = 0);

    // The columns now mean something else: their current widths are the new
    // least widths and the user's widths are forgotten.
    void Restart(const QList<int>& columns);
    // Fits the columns to what they show now.
    void Fit();
    bool UserSized(int column) const { return userSized_.contains(column); }

private:
    QTreeView* view_;
    QList<int> columns_;
    QList<int> least_;
    QSet<int> userSized_;
    int widest_;
    bool fitting_ = false;
};

}  // namespace pellmora
