#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

namespace pellmora {

class TIniConfig;

// "Welcome...": a tip of the day at start-up.
class TfrmGuide : public QWidget {
    Q_OBJECT
public:
    TfrmGuide(TIniConfig& config, const QString& tip, QWidget* parent = nullptr);

    QLabel* TipLabel = nullptr;
    QCheckBox* ShowAtStartupBox = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace pellmora
