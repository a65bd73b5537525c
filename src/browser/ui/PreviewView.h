#pragma once

#include <QWidget>
#include <vector>

#include "browser/ui/LanguageTexts.h"

class QAction;
class QActionGroup;
class QMenu;
class QSlider;
class QToolBar;
class QVBoxLayout;

namespace pellmora {

class Prompter;
class TIniConfig;
class TPreviewPlayer;
class TScreenSaverGuard;
class TVideoArea;

// The Preview panel's contents: toolbar, video area and position bar around
// the player, with the "Operations" menu, full-screen and desktop modes.
class TPreviewView : public QWidget {
    Q_OBJECT
public:
    enum Mode { Docked, FullScreen, Desktop };

    TPreviewView(TPreviewPlayer& player, TIniConfig& config, Prompter& prompter,
                 QWidget* parent = nullptr);
    ~TPreviewView() override;

    TPreviewPlayer& Player() const { return player_; }
    TVideoArea* VideoArea() const { return video_; }
    QSlider* PositionBar() const { return bar_; }
    QMenu* OperationsMenu() const { return operations_; }
    QMenu* RateMenu() const { return rate_; }
    QMenu* MonitorMenu() const { return monitor_; }
    TScreenSaverGuard* ScreenSaver() const { return screenSaver_; }
    QAction* PlayAction() const { return play_; }
    QAction* PauseAction() const { return pause_; }
    QAction* StopAction() const { return stop_; }
    QAction* FullScreenAction() const { return fullScreen_; }
    QAction* DesktopAction() const { return desktop_; }
    QAction* OpenAction() const { return open_; }

    // The caption's label; "Preview" unless a language file names it.
    QString Label = QStringLiteral("Preview");
    // The monitor item's format; "Monitor %d" unless a language file names it.
    QString MonitorFormat = QStringLiteral("Monitor %d");
    QString Caption() const;
    // The view's texts that a language file may replace.
    std::vector<TTextSlot> TextSlots();

    Mode CurrentMode() const { return mode_; }
    void ToggleFullScreen();
    void ToggleDesktop();
    void LeaveOwnWindow();
    int ChosenMonitor() const;
    void SetChosenMonitor(int index) { monitorIndex_ = index; }
    void RebuildMonitorMenu();
    void OpenFile();
    // Seeks to where the position bar stands.
    void SeekFromBar();

Q_SIGNALS:
    // The panel's caption changed ("Preview [00:07/02:03]").
    void captionChanged(const QString& caption);
    // The panel is asked to show itself ("Open...").
    void showRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void seekSoon();
    void runKey(int key);
    void enterOwnWindow(Mode mode);
    void checkModes();

    TPreviewPlayer& player_;
    TIniConfig& config_;
    Prompter& prompter_;
    QToolBar* toolbar_;
    QVBoxLayout* videoLayout_;
    TVideoArea* video_;
    QSlider* bar_;
    QMenu* operations_;
    QMenu* rate_;
    QMenu* monitor_;
    QActionGroup* monitors_;
    TScreenSaverGuard* screenSaver_;
    QAction* play_;
    QAction* pause_;
    QAction* stop_;
    QAction* fullScreen_;
    QAction* desktop_;
    QAction* open_;
    Mode mode_ = Docked;
    int monitorIndex_ = -1;  // -1: the monitor that holds the main window
    QString lastCaption_;
    bool seekPending_ = false;
};

}  // namespace pellmora
