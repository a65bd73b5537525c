#pragma once

#include <QWidget>

class QLabel;

namespace pellmora {

// The start-up splash: a borderless 424 x 222 picture with the version label.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    QLabel* VersionLabel = nullptr;
    QLabel* NoticeLabel = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace pellmora
