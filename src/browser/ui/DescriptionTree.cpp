/*
 * Shows a record's description as a fully expanded tree. ShowDescription composes the text through
 * the data module, using the tree's Uncategorised label and Volumes, and passes it to ShowText,
 * which builds the nodes; recordShown is then emitted.
 */
#include "browser/ui/DescriptionTree.h"

#include <QList>

#include "browser/RecordDescription.h"

namespace pellmora {

TDescriptionTree::TDescriptionTree(TMainDataModule& dm, QWidget* parent)
    : QTreeWidget(parent), dm_(dm) {
    setObjectName("DiscTreeView");
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TDescriptionTree::ShowDescription(const QString& number) {
    ShowText(DescriptionText(dm_, number, Uncategorised, Volumes));
    Q_EMIT recordShown(number);
}

void TDescriptionTree::ShowText(const QString& text) {
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> parents;  // the last node of each depth
    QStringList lines = text.split('\r');
    // A trailing CR leaves an empty last piece, which would otherwise become an empty node.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : lines) {
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t') ++tabs;
        // A line can sit at most one level below the line before it. With the lines "A", "\tB" and
        // "\t\t\tC", C gets depth min(3, 2) = 2 and hangs under B.
        const int depth = qMin(tabs, int(parents.size()));  // at most one level below the last
        QTreeWidgetItem* item =
            depth == 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parents[depth - 1]);
        item->setText(0, line.mid(tabs));
        parents.resize(depth);
        parents.append(item);
    }
    expandAll();
    if (topLevelItemCount() > 0) scrollToItem(topLevelItem(0));
    setUpdatesEnabled(true);
}

}  // namespace pellmora
