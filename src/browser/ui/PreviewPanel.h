#pragma once

#include <QWidget>

class QLabel;

namespace pellmora {

// The Preview panel: where the current record's clip plays.
class TPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPanel(QWidget* parent = nullptr);

private:
    QLabel* PreviewArea = nullptr;
};

}  // namespace pellmora
