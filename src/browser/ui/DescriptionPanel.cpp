#include "browser/ui/DescriptionPanel.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace pellmora {

TDescriptionPanel::TDescriptionPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("DescriptionPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DescTree = new QTreeWidget;
    DescTree->setObjectName("DescTree");
    DescTree->setHeaderHidden(true);
    layout->addWidget(DescTree);
}

}  // namespace pellmora
