/*
 * Shows the codecs the media library reports as a sorted, read-only table. The constructor builds
 * the table, turns the codec text into rows through SplitCodecList and sorts them by the first
 * column. closeEvent saves the window's maximized state in the config.
 */
#include "net/ui/CodecsUnit.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "net/CodecList.h"

namespace pellmora {

TfrmCodecs::TfrmCodecs(TIniConfig& config, const QString& version, const QString& codecs,
                       QWidget* parent)
    : QWidget(parent), config_(config) {
    setObjectName("frmCodecs");
    setWindowTitle("Installed codecs...");
    ListView1 = new QTreeWidget;
    ListView1->setObjectName("ListView1");
    ListView1->setHeaderLabels({"ID", "Name", "Codec", "URL to download"});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setUniformRowHeights(true);
    ListView1->setColumnWidth(0, 60);
    ListView1->setColumnWidth(1, 80);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListView1);

    setWindowTitle(CodecsCaption(version));
    QList<QTreeWidgetItem*> items;
    for (const TCodecRow& r : SplitCodecList(codecs))
        items << new QTreeWidgetItem(QStringList{r.id, r.name, r.codec, r.url});
    // This library version may list nothing: the list says so instead of staying blank.
    const bool none = items.isEmpty();
    if (none) items << new QTreeWidgetItem(QStringList{"The media library lists no codecs."});
    ListView1->addTopLevelItems(items);
    // Spanning works only once the item belongs to a tree, so it has to follow addTopLevelItems.
    if (none) items.first()->setFirstColumnSpanned(true);
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
}

void TfrmCodecs::closeEvent(QCloseEvent* event) {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside an MDI area, the maximized state belongs to the subwindow frame and not to this
    // widget, so the frame is asked when there is one.
    config_.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

}  // namespace pellmora
