#pragma once

#include <QWidget>

namespace pellmora {

class TDescriptionTree;
class TMainDataModule;

// The Description panel: the current record's description tree.
class TDescriptionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TDescriptionPanel(TMainDataModule& dm, QWidget* parent = nullptr);

    TDescriptionTree* Tree() const { return DescTree; }

private:
    TDescriptionTree* DescTree = nullptr;
};

}  // namespace pellmora
