#include "browser/ui/PreviewPanel.h"

#include <QVBoxLayout>

#include "browser/ui/PreviewView.h"

namespace pellmora {

TPreviewPanel::TPreviewPanel(TPreviewPlayer& player, TIniConfig& config, Prompter& prompter,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName("PreviewPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TPreviewView(player, config, prompter);
    layout->addWidget(view_);
}

}  // namespace pellmora
