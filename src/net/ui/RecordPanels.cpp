/*
 * Folding panels placed by hand, not by a layout: resizeEvent keeps the bold header button on the
 * top 20 pixels and the client below it inside a 2-pixel margin, while Toggle switches the height
 * between folded and the height remembered on folding. LayOutPanelStack restacks such panels;
 * PanelColumns splits a width in two.
 */
#include "net/ui/RecordPanels.h"

#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace pellmora {

TCollapsePanel::TCollapsePanel(const QString& caption, QWidget* client, QWidget* parent)
    : QFrame(parent), header_(new QToolButton(this)), client_(client) {
    setFrameShape(QFrame::StyledPanel);
    header_->setText(caption);
    header_->setObjectName(caption);
    header_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    header_->setAutoRaise(true);
    QFont f = header_->font();
    f.setBold(true);
    header_->setFont(f);
    client_->setParent(this);
    // A client placed by hand has no size hint: its minimum height stands for it.
    const int clientHeight = std::min(
        std::max(client_->sizeHint().height(), client_->minimumHeight()), client_->maximumHeight());
    // A client hinting 100 pixels starts the panel at 400 by 124: header, client and 4 margin
    // pixels.
    resize(400, kFoldedHeight + clientHeight + 4);
    connect(header_, &QToolButton::clicked, this, [this] {
        Toggle();
        Q_EMIT toggled();
    });
}

void TCollapsePanel::Toggle() {
    if (folded_) {
        resize(width(), openHeight_);
    } else {
        openHeight_ = height();
        resize(width(), kFoldedHeight);
    }
    folded_ = !folded_;
    client_->setVisible(!folded_);
}

void TCollapsePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    header_->setGeometry(0, 0, width(), kFoldedHeight);
    // Folded at 20 pixels, the client height would be -2, so it is clamped to 0.
    client_->setGeometry(2, kFoldedHeight, width() - 4, std::max(0, height() - kFoldedHeight - 2));
}

int LayOutPanelStack(const QList<TCollapsePanel*>& panels, int width) {
    if (panels.isEmpty()) return 0;
    int top = panels.first()->y();
    for (TCollapsePanel* p : panels) {
        p->setGeometry(p->x(), top, width, p->height());
        top += p->height() + 1;
    }
    return top;
}

TColumns PanelColumns(int width) {
    // Width 500 gives 294, 300 and 494.
    const int right = int(std::lround(width * 0.6));
    return {right - 6, right, width - 6};
}

}  // namespace pellmora
