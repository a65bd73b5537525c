/*
 * Builds the Description panel: a vertical layout with no margins that holds one description tree,
 * which reads records through the given data module.
 */
#include "browser/ui/DescriptionPanel.h"

#include <QVBoxLayout>

#include "browser/ui/DescriptionTree.h"

namespace pellmora {

TDescriptionPanel::TDescriptionPanel(TMainDataModule& dm, QWidget* parent) : QWidget(parent) {
    setObjectName("DescriptionPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DescTree = new TDescriptionTree(dm);
    layout->addWidget(DescTree);
}

}  // namespace pellmora
