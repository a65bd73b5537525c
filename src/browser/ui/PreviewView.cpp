/*
 * Builds the preview panel's contents and connects them to a TPreviewPlayer. Toolbar buttons,
 * shortcuts and Operations menu items call the player, or move the video area between docked,
 * full-screen and desktop modes. Every changed signal from the player runs refresh, which updates
 * the position bar range and value, the screen-saver hold and the caption. Seeking runs the other
 * way: releasing the bar, page steps, clicks and key releases on the bar all end in SeekFromBar.
 * While the video area has its own window it has no parent, so mode_ must always match where the
 * widget actually lives.
 */
#include "browser/ui/PreviewView.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/LanguageFile.h"
#include "app/Prompter.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/ScreenSaverGuard.h"
#include "browser/ui/VideoArea.h"

namespace pellmora {

namespace {

// Bar steps are tenths of a second.
constexpr qint64 kUnitsPerStep = kUnitsPerSecond / 10;

}  // namespace

// The toolbar, video layout, video area and slider are created without a parent and become
// children of this widget when they are put into the layouts below; the menus and action groups
// get this as their parent directly.
TPreviewView::TPreviewView(TPreviewPlayer& player, TIniConfig& config, Prompter& prompter,
                           QWidget* parent)
    : QWidget(parent),
      player_(player),
      config_(config),
      prompter_(prompter),
      toolbar_(new QToolBar("Preview")),
      videoLayout_(new QVBoxLayout),
      video_(new TVideoArea(player)),
      bar_(new QSlider(Qt::Horizontal)),
      operations_(new QMenu("Operations", this)),
      rate_(new QMenu("Rate", this)),
      monitor_(new QMenu("Monitor", this)),
      monitors_(new QActionGroup(this)),
      screenSaver_(new TScreenSaverGuard(this)) {
    setObjectName("PreviewView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(toolbar_);
    videoLayout_->setContentsMargins(0, 0, 0, 0);
    videoLayout_->addWidget(video_);
    layout->addLayout(videoLayout_, 1);
    bar_->setObjectName("PositionBar");
    // An empty range until refresh sets a maximum from the player's stop position.
    bar_->setRange(0, 0);
    bar_->setVisible(player_.PositionBarVisible());
    // Lets eventFilter see the bar's key events, so a keyboard move of the bar can seek.
    bar_->installEventFilter(this);
    layout->addWidget(bar_);

    // Each command is added to this widget as well as to the menu, because a
    // WidgetWithChildrenShortcut shortcut only fires while the focus is inside the widget that
    // holds the action. For example, Play answers Ctrl+Shift+X anywhere in the view.
    auto add = [this](const char* text, Qt::Key key) {
        QAction* a = new QAction(text, this);
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        operations_->addAction(a);
        return a;
    };
    play_ = add("Play", Qt::Key_X);
    pause_ = add("Pause", Qt::Key_C);
    stop_ = add("Stop", Qt::Key_V);
    fullScreen_ = add("Full screen", Qt::Key_F);
    desktop_ = add("Desktop", Qt::Key_D);
    // Only these two are checkable, so checkModes can tick the mode in use.
    fullScreen_->setCheckable(true);
    desktop_->setCheckable(true);
    operations_->addSeparator();
    operations_->addMenu(rate_);
    operations_->addMenu(monitor_);
    operations_->addSeparator();
    open_ = operations_->addAction("Open...");

    // An action group is exclusive by default, so ticking one rate unticks the others; only the 1x
    // entry starts ticked.
    auto* rates = new QActionGroup(this);
    const QList<QPair<const char*, double>> rateItems = {
        {"1/4x", 0.25}, {"1/2x", 0.5}, {"1x", 1}, {"2x", 2}, {"4x", 4}};
    for (const auto& [text, rate] : rateItems) {
        QAction* a = rate_->addAction(text);
        a->setCheckable(true);
        a->setChecked(rate == 1);
        rates->addAction(a);
        // The rate is captured by value, so each entry keeps its own number after the loop ends.
        connect(a, &QAction::triggered, this, [this, r = rate] { player_.SetRate(r); });
    }

    toolbar_->addAction(play_);
    toolbar_->addAction(pause_);
    // TextSlots finds this button again by its object name. InstantPopup opens the menu on any
    // click.
    auto* menuButton = new QToolButton;
    menuButton->setObjectName("PreviewOperationsButton");
    menuButton->setText("Operations");
    menuButton->setToolTip("Preview operations");
    menuButton->setMenu(operations_);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    toolbar_->addWidget(menuButton);

    connect(play_, &QAction::triggered, &player_, &TPreviewPlayer::Play);
    connect(pause_, &QAction::triggered, &player_, &TPreviewPlayer::Pause);
    connect(stop_, &QAction::triggered, &player_, &TPreviewPlayer::Stop);
    connect(fullScreen_, &QAction::triggered, this, &TPreviewView::ToggleFullScreen);
    connect(desktop_, &QAction::triggered, this, &TPreviewView::ToggleDesktop);
    connect(open_, &QAction::triggered, this, &TPreviewView::OpenFile);
    // The monitor list is rebuilt every time just before it is shown, so screens that were added
    // or removed since the last time appear correctly.
    connect(monitor_, &QMenu::aboutToShow, this, &TPreviewView::RebuildMonitorMenu);

    connect(video_, &TVideoArea::clicked, &player_, &TPreviewPlayer::ClickVideo);
    // With nothing loaded, a double click does not change the mode.
    connect(video_, &TVideoArea::doubleClicked, this, [this] {
        if (player_.GraphState() != gsNoMedia) ToggleFullScreen();
    });
    // When the video area is a separate window it is no longer inside this widget, so the view's
    // shortcuts cannot fire there; its keys come back through keyCommand and runKey instead.
    connect(video_, &TVideoArea::keyCommand, this, &TPreviewView::runKey);
    connect(video_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { operations_->popup(video_->mapToGlobal(p)); });

    connect(&player_, &TPreviewPlayer::changed, this, &TPreviewView::refresh);
    connect(&player_, &TPreviewPlayer::hintChanged, video_, &QWidget::setToolTip);
    // The player's visibility flag sets the bar's initial visibility above, and this connection
    // keeps it in step afterwards.
    connect(&player_, &TPreviewPlayer::positionBarVisibleChanged, bar_, &QWidget::setVisible);
    // A drag seeks only once, on release, rather than at every pixel; that is why SliderMove is
    // skipped below.
    connect(bar_, &QSlider::sliderReleased, this, &TPreviewView::SeekFromBar);
    connect(bar_, &QSlider::actionTriggered, this, [this](int action) {
        // Page steps and clicks: the bar has moved once the action is done.
        if (action != QAbstractSlider::SliderMove) seekSoon();
    });
}

// While the video area is docked it is a child of this widget and is deleted along with the other
// children.
TPreviewView::~TPreviewView() {
    // A video area in a window of its own is not our child any more.
    if (video_->isWindow()) delete video_;
}

QString TPreviewView::Caption() const { return player_.Caption(Label); }

// Each entry pairs a language-file text number with a widget. Number 125015 is not used. The rate
// entries take numbers from 125017 in menu order, so the five rates get 125017 to 125021.
std::vector<TTextSlot> TPreviewView::TextSlots() {
    std::vector<TTextSlot> slots = {
        MakeTextSlot(125001, play_),
        MakeTextSlot(125002, pause_),
        MakeTextSlot(125003, stop_),
        MakeTextSlot(125004, open_),
        MakeTextSlot(125005, rate_),
        MakeTextSlot(125006, fullScreen_),
        MakeTextSlot(125007, desktop_),
        MakeTextSlot(125008, monitor_),
        MakeTextSlot(125009, findChild<QToolButton*>("PreviewOperationsButton")),
        MakeTextSlot(125010, play_, TTextKind::Hint),
        MakeTextSlot(125011, pause_, TTextKind::Hint),
        MakeTextSlot(125012, stop_, TTextKind::Hint),
        MakeTextSlot(125013, open_, TTextKind::Hint),
        MakeTextSlot(125014, fullScreen_, TTextKind::Hint),
        MakeTextSlot(125016, desktop_, TTextKind::Hint),
        MakeTextSlot(125022, findChild<QToolButton*>("PreviewOperationsButton"), TTextKind::Hint),
    };
    const QList<QAction*> rates = rate_->actions();
    for (int i = 0; i < rates.size(); ++i) slots.push_back(MakeTextSlot(125017 + i, rates[i]));
    return slots;
}

void TPreviewView::refresh() {
    // The screen saver is held off only while the graph is running; SetHeld ignores a value it
    // already has.
    screenSaver_->SetHeld(player_.GraphState() == gsRunning);
    const qint64 stop = player_.StopPosition();
    // The maximum counts tenths of a second. For example, a clip that stops at 120 seconds gives a
    // maximum of 1200 steps. With no media loaded the maximum is 0.
    const int maximum = player_.GraphState() == gsNoMedia ? 0 : int(stop / kUnitsPerStep);
    if (bar_->maximum() != maximum) bar_->setRange(0, maximum);
    // The value is not touched during a drag or a pending seek; otherwise the bar would jump back
    // to the playing position before the seek is sent. The blocker keeps this setValue from
    // emitting the bar's signals.
    if (!bar_->isSliderDown() && !seekPending_) {
        const QSignalBlocker block(bar_);
        bar_->setValue(int(player_.CurrentPosition() / kUnitsPerStep));
    }
    const QString caption = Caption();
    // refresh runs on every player change, so captionChanged is emitted only when the text
    // actually differs.
    if (caption != lastCaption_) {
        lastCaption_ = caption;
        Q_EMIT captionChanged(caption);
    }
}

void TPreviewView::SeekFromBar() {
    // The flag is cleared first so that the next refresh can move the bar again.
    seekPending_ = false;
    // The maximum is passed along with the position so the player can turn the bar step into a
    // media position.
    player_.SeekFromBar(bar_->sliderPosition(), bar_->maximum());
}

void TPreviewView::seekSoon() {
    // The bar moves once the key or click is handled; until then it keeps its place.
    seekPending_ = true;
    // A zero-delay single shot runs after the current event has been handled, when the bar stands
    // at its new place.
    QTimer::singleShot(0, this, &TPreviewView::SeekFromBar);
}

bool TPreviewView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_) {
        // Any key released on the bar seeks, while a key press seeks only for Ctrl+Left or
        // Ctrl+Right.
        if (event->type() == QEvent::KeyRelease) {
            SeekFromBar();
        } else if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if ((k->modifiers() & Qt::ControlModifier) &&
                (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right))
                seekSoon();
        }
    }
    // The bar's events are never consumed here, so the bar still handles them itself.
    return QWidget::eventFilter(watched, event);
}

// The letters match the Ctrl+Shift shortcuts set up in the constructor. Escape and Space do
// something only in full-screen mode, and any other key is ignored.
void TPreviewView::runKey(int key) {
    switch (key) {
        case Qt::Key_X:
            player_.Play();
            break;
        case Qt::Key_C:
            player_.Pause();
            break;
        case Qt::Key_V:
            player_.Stop();
            break;
        case Qt::Key_F:
            ToggleFullScreen();
            break;
        case Qt::Key_D:
            ToggleDesktop();
            break;
        case Qt::Key_Escape:
            if (mode_ == FullScreen) LeaveOwnWindow();
            break;
        case Qt::Key_Space:
            if (mode_ == FullScreen) player_.Pause();
            break;
        default:
            break;
    }
}

// A stored index that is still valid wins. Otherwise the screen that holds the window is used, and
// 0 if that screen is not found. For example, an index of 2 with two screens falls back to the
// window's screen.
int TPreviewView::ChosenMonitor() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (monitorIndex_ >= 0 && monitorIndex_ < screens.size()) return monitorIndex_;
    const int own = int(screens.indexOf(window()->screen()));
    return own < 0 ? 0 : own;
}

void TPreviewView::RebuildMonitorMenu() {
    monitor_->clear();
    // The group is emptied as well, so it holds only the entries built below.
    for (QAction* a : monitors_->actions()) monitors_->removeAction(a);
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int own = int(screens.indexOf(window()->screen()));
    // A format that cannot take exactly one number falls back to ours.
    const QString format =
        FormatWithInteger(MonitorFormat, 1) ? MonitorFormat : QStringLiteral("Monitor %d");
    for (int i = 0; i < screens.size(); ++i) {
        // The text numbers screens from 1 while the data keeps the 0-based index, so the second
        // screen shows as "Monitor 2" with data 1.
        QAction* a = monitor_->addAction(FormatWithInteger(format, i + 1).value_or(QString()));
        a->setData(i);
        a->setCheckable(true);
        // The tick starts on the screen that holds the window.
        a->setChecked(i == own);
        monitors_->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { monitorIndex_ = i; });
    }
}

void TPreviewView::enterOwnWindow(Mode mode) {
    // Switching straight from one own-window mode to the other goes through the docked state
    // first.
    if (mode_ != Docked) LeaveOwnWindow();
    QScreen* screen = QGuiApplication::screens().value(ChosenMonitor());
    const Qt::WindowFlags flags =
        Qt::Window | Qt::FramelessWindowHint |
        (mode == FullScreen ? Qt::WindowStaysOnTopHint : Qt::WindowStaysOnBottomHint);
    // The widget is taken out of the layout before it is reparented, so the layout keeps no entry
    // for a widget it no longer holds.
    videoLayout_->removeWidget(video_);
    video_->setParent(nullptr, flags);
    // The geometry is set before the window is shown, so it opens on the chosen screen.
    if (screen) video_->setGeometry(screen->geometry());
    mode_ = mode;
    if (mode == FullScreen)
        video_->showFullScreen();
    else
        video_->show();
    video_->activateWindow();
    // Focus goes to the video window so that its keys arrive through keyCommand.
    video_->setFocus();
    checkModes();
}

void TPreviewView::LeaveOwnWindow() {
    if (mode_ == Docked) return;
    video_->hide();
    // setParent hides the widget, which is why it is shown again after going back into the layout.
    video_->setParent(this, Qt::Widget);
    videoLayout_->addWidget(video_);
    video_->show();
    mode_ = Docked;
    checkModes();
}

void TPreviewView::ToggleFullScreen() {
    if (mode_ == FullScreen)
        LeaveOwnWindow();
    else
        enterOwnWindow(FullScreen);
}

void TPreviewView::ToggleDesktop() {
    if (mode_ == Desktop)
        LeaveOwnWindow();
    else
        enterOwnWindow(Desktop);
}

void TPreviewView::checkModes() {
    fullScreen_->setChecked(mode_ == FullScreen);
    desktop_->setChecked(mode_ == Desktop);
}

void TPreviewView::OpenFile() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::OpenFile;
    r.filter = DialogFilterOf(PreviewOpenFilter(config_));
    const QStringList files = prompter_.askFiles(r);
    // An empty list means the dialog was cancelled.
    if (files.isEmpty()) return;
    Q_EMIT showRequested();
    // The file starts at position 0; whether it plays at once follows PreviewAutoPlay.
    player_.PreviewFile(files.first(), 0, config_.PreviewAutoPlay);
}

}  // namespace pellmora
