#pragma once

#include <QWidget>

class QTreeWidget;

namespace pellmora {

// The Description panel: the current record's description tree.
class TDescriptionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDescriptionPanel(QWidget* parent = nullptr);

private:
    QTreeWidget* DescTree = nullptr;
};

}  // namespace pellmora
