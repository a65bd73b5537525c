/*
 * A frameless, always-on-top start-up window of fixed size, centred on the primary screen.
 * paintEvent draws the gradient background, the program title and a border. The version and notice
 * labels sit at fixed positions on top of it. A click only hides the window; it is not closed or
 * deleted.
 */
#include "app/ui/SplashUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "app/AppInfo.h"

namespace pellmora {

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmSplash");
    setFixedSize(424, 222);
    VersionLabel = new QLabel(VersionText(), this);
    VersionLabel->setObjectName("VersionLabel");
    VersionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The positions assume the fixed 424 x 222 size set above.
    VersionLabel->setGeometry(224, 190, 190, 18);
    VersionLabel->setStyleSheet("color: #dfe8f5;");
    NoticeLabel = new QLabel("Catalogue manager for your video files", this);
    NoticeLabel->setObjectName("NoticeLabel");
    NoticeLabel->setGeometry(24, 120, 376, 20);
    NoticeLabel->setStyleSheet("color: #dfe8f5;");
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(28, 48, 86));
    g.setColorAt(1, QColor(70, 110, 160));
    p.fillRect(rect(), g);
    p.setPen(QColor(240, 244, 250));
    QFont f = font();
    f.setPointSize(30);
    f.setBold(true);
    p.setFont(f);
    // The title box starts at 40 and ends at 110, just above the notice label at 120.
    p.drawText(QRect(24, 40, 376, 70), Qt::AlignLeft | Qt::AlignVCenter, kAppTitle);
    p.setPen(QColor(120, 150, 190));
    // The -1 adjustments keep the right and bottom border lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmSplash::mousePressEvent(QMouseEvent*) { hide(); }

}  // namespace pellmora
