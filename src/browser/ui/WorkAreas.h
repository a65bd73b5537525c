#pragma once

// The parts of the screens that windows may use (without panels and docks).
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <QScreen>

namespace pellmora {

inline QList<QRect> workAreas() {
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens()) areas << s->availableGeometry();
    return areas;
}

// The primary screen's, or a plain 1024x768 when there is no screen.
inline QRect primaryWorkArea() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace pellmora
