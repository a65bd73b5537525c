#pragma once

#include <QLocale>
#include <QString>
#include <cmath>

namespace pellmora {

// A size as people read it on screen: one decimal with the locale's separator
// ("58.2 KB"); below 1 KB the bytes ("700 B"). FormatSizeLong keeps the
// catalogue's own remainder form for messages.
inline QString FormatSizeReadable(qint64 s) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (s < 1024) return QString::number(s) + " B";
    double value = double(s) / 1024;
    int unit = 0;
    // 1023.96 KB would read "1024.0 KB": the next unit says it better.
    while (unit < 3 && std::round(value * 10) >= 1024 * 10) value /= 1024, ++unit;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 1) + " " + units[unit];
}

}  // namespace pellmora
