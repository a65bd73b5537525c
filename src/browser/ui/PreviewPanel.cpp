#include "browser/ui/PreviewPanel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pellmora {

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("PreviewPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PreviewArea = new QLabel;
    PreviewArea->setObjectName("PreviewArea");
    PreviewArea->setAlignment(Qt::AlignCenter);
    PreviewArea->setStyleSheet("background: black;");
    layout->addWidget(PreviewArea);
}

}  // namespace pellmora
