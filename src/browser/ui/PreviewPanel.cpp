#include "browser/ui/PreviewPanel.h"

#include <QOpenGLContext>
#include <QVBoxLayout>

#include "browser/PreviewPlayer.h"
#include "browser/ui/PreviewView.h"
#include "browser/ui/VideoArea.h"

namespace pellmora {

TPreviewPanel::TPreviewPanel(TPreviewPlayer& player, TIniConfig& config, Prompter& prompter,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName("PreviewPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new TPreviewView(player, config, prompter);
    layout->addWidget(view_);
    // Without OpenGL (a headless platform) a shown GL widget takes the window
    // down: the video area is left out and files play without a picture.
    QOpenGLContext probe;
    if (!probe.create()) {
        view_->VideoArea()->setParent(nullptr);  // the view deletes it
        player.SetOutputReady(true);
    }
}

}  // namespace pellmora
