/*
 * Implements the float bar, a frameless always-on-top tool window. It paints the program icon, can
 * be dragged, and offers a menu with restore, transparency steps and exit. Drops of local files
 * become a signal. Its position is read from and written to the Float_Bar section of the
 * configuration file and kept inside the work areas; its transparency lives in the shared
 * configuration object.
 */
#include "browser/ui/FloatUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/IniFile.h"
#include "app/IniUnit.h"
#include "browser/Appearance.h"
#include "browser/Placement.h"
#include "browser/ui/WorkAreas.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// The window is the icon plus a two-pixel margin on each side; the icon is painted at (2, 2).
constexpr int kIconSize = 32;
constexpr char kSection[] = "Float_Bar";

}  // namespace

TfrmFloatBar::TfrmFloatBar(TIniConfig& config, const QIcon& icon)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      config_(config),
      icon_(icon) {
    setObjectName("frmFloatBar");
    setWindowTitle("Pellmora Bar");
    // Closing then only hides the bar; its position is written when the object is destroyed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);
    setFixedSize(kIconSize + 4, kIconSize + 4);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    popup_ = new QMenu(this);
    popup_->setObjectName("FloatBarPopup");
    QAction* restore = popup_->addAction("&Restore");
    restore->setObjectName("FloatRestoreItem");
    QMenu* alpha = popup_->addMenu("Transparency");
    alpha->setObjectName("TransparencyMenu");
    alphaGroup_ = new QActionGroup(this);
    // Ten checkable items, 10% to 100%, in one exclusive group; each converts its percent to an
    // alpha through SetTransparencyPercent.
    for (int p = 10; p <= 100; p += 10) {
        QAction* a = alpha->addAction(QString("%1%").arg(p));
        a->setObjectName(QString("Transparency%1Item").arg(p));
        a->setCheckable(true);
        alphaGroup_->addAction(a);
        connect(a, &QAction::triggered, this, [this, p] { SetTransparencyPercent(p); });
    }
    popup_->addSeparator();
    QAction* exit = popup_->addAction("E&xit");
    exit->setObjectName("FloatExitItem");
    connect(restore, &QAction::triggered, this, &TfrmFloatBar::restoreRequested);
    connect(exit, &QAction::triggered, this, &TfrmFloatBar::exitRequested);

    SetTransparency(config_.FloatBarTransparency);
}

TfrmFloatBar::~TfrmFloatBar() {
    // The position survives in the configuration file, beside the settings.
    IniFile ini(config_.FileName());
    SavePosition(ini);
    if (!ini.save()) qCWarning(lcBrowser) << "cannot save the float bar's position";
}

// The current position is given as each key's fallback value, so the default placed by
// PlaceAtStart stays when nothing is stored.
void TfrmFloatBar::LoadPosition(const IniFile& ini) {
    // Kept on screen before it is moved: a stored place may be any number.
    move(PlaceSmallWindow(
        TStoredRect(IniReadInt(ini, kSection, "frmFloatBar_Left", x()),
                    IniReadInt(ini, kSection, "frmFloatBar_Top", y()), width(), height()),
        workAreas(), primaryWorkArea()));
}

void TfrmFloatBar::SavePosition(IniFile& ini) const {
    IniWriteInt(ini, kSection, "frmFloatBar_Left", x());
    IniWriteInt(ini, kSection, "frmFloatBar_Top", y());
}

// The default is set first so that LoadPosition can fall back on it; KeepInside then checks the
// result against the work areas.
void TfrmFloatBar::PlaceAtStart() {
    move(FloatBarDefaultPos(primaryWorkArea(), size()));
    LoadPosition(IniFile(config_.FileName()));
    KeepInside();
}

void TfrmFloatBar::KeepInside() {
    move(PlaceSmallWindow(QRect(pos(), size()), workAreas(), primaryWorkArea()));
}

void TfrmFloatBar::SetTransparency(int alpha) {
    // Example: alpha 128 gives an opacity of 128 / 255, about 0.5; an alpha of 300 is cut to 255,
    // and 0 is raised to 5.
    alpha = std::clamp(alpha, 5, 255);
    config_.FloatBarTransparency = alpha;
    // Stored even where the window system cannot blend windows.
    setWindowOpacity(alpha / 255.0);
    const int percent = TransparencyPercentOf(alpha);
    // Only the item named for the resulting percent ends up checked; every other item is
    // unchecked.
    for (QAction* a : alphaGroup_->actions())
        a->setChecked(a->objectName() == QString("Transparency%1Item").arg(percent));
}

void TfrmFloatBar::SetTransparencyPercent(int percent) {
    SetTransparency(TransparencyAlpha(percent));
}

void TfrmFloatBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(palette().color(QPalette::Mid));
    // The border is drawn one pixel in from the right and bottom edges, so those lines stay inside
    // the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    icon_.paint(&p, QRect(2, 2, kIconSize, kIconSize));
}

void TfrmFloatBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || isMaximized()) return;
    // The window manager moves the bar where it can; otherwise we follow the mouse.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    // The offset keeps the grab point under the cursor. Pressing at (500, 300) on a bar at (480,
    // 290) gives (20, 10), so the cursor at (600, 400) puts the bar at (580, 390).
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void TfrmFloatBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void TfrmFloatBar::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TfrmFloatBar::mouseDoubleClickEvent(QMouseEvent*) {
    // The double-click's press may have started a drag; ending it here stops later mouse moves
    // from moving the bar.
    dragging_ = false;
    Q_EMIT restoreRequested();
}

void TfrmFloatBar::contextMenuEvent(QContextMenuEvent* event) { popup_->popup(event->globalPos()); }

void TfrmFloatBar::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmFloatBar::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    // A drop holding only non-local URLs is neither accepted nor signalled.
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(files);
}

}  // namespace pellmora
