#pragma once

#include <QWidget>

namespace pellmora {

class Prompter;
class TIniConfig;
class TPreviewPlayer;
class TPreviewView;

// The Preview panel: where the current record's clip plays.
class TPreviewPanel : public QWidget {
    Q_OBJECT
public:
    TPreviewPanel(TPreviewPlayer& player, TIniConfig& config, Prompter& prompter,
                  QWidget* parent = nullptr);

    TPreviewView* View() const { return view_; }

private:
    TPreviewView* view_ = nullptr;
};

}  // namespace pellmora
