/*
 * A small tip-of-the-day window that stays on top of others, is centred on the primary screen and
 * deletes itself when closed. Its check box writes GuideAtStartup into the config on every toggle,
 * so no save step is needed on close. The lambda holds a reference to config, so the config must
 * outlive the window.
 */
#include "app/ui/GuideUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/IniUnit.h"

namespace pellmora {

TfrmGuide::TfrmGuide(TIniConfig& config, const QString& tip, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName("frmGuide");
    setWindowTitle("Welcome...");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    auto* heading = new QLabel("<b>Tip of the day</b>", this);
    TipLabel = new QLabel(tip, this);
    TipLabel->setObjectName("TipLabel");
    // Plain text shows the tip literally, even if it contains markup characters.
    TipLabel->setTextFormat(Qt::PlainText);
    TipLabel->setWordWrap(true);
    TipLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ShowAtStartupBox = new QCheckBox("Show at startup", this);
    ShowAtStartupBox->setObjectName("ShowAtStartupBox");
    ShowAtStartupBox->setChecked(config.GuideAtStartup);
    connect(ShowAtStartupBox, &QCheckBox::toggled, this,
            [&config](bool on) { config.GuideAtStartup = on; });
    auto* close = new QPushButton("&Close", this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* texts = new QVBoxLayout;
    texts->addWidget(heading);
    texts->addWidget(TipLabel, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ShowAtStartupBox);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    // The size is fixed before the move, so rect() is already the final size when the window is
    // centred.
    setFixedSize(400, 200);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmGuide::keyPressEvent(QKeyEvent* event) {
    // A dialog's Escape, though the guide is a window of its own.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // close() ends in deletion because of WA_DeleteOnClose.
        close();
        return;
    }
    // Escape with any modifier, and every other key, goes to the default handling.
    QWidget::keyPressEvent(event);
}

}  // namespace pellmora
