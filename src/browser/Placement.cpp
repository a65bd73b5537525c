#include "browser/Placement.h"

#include <algorithm>

namespace pellmora {

namespace {
constexpr int kReachable = 100;
}  // namespace

int TransparencyAlpha(int percent) {
    // Exact integer arithmetic: percent * 255 / 100 with banker's rounding.
    const int num = percent * 255;
    int q = num / 100;
    const int r2 = (num % 100) * 2;
    if (r2 > 100 || (r2 == 100 && (q % 2) != 0)) ++q;
    return q;
}

int TransparencyPercentOf(int alpha) {
    for (int p = 10; p <= 100; p += 10)
        if (TransparencyAlpha(p) == alpha) return p;
    return 0;
}

QPoint FloatBarDefaultPos(const QRect& wa, const QSize& size) {
    const int right = wa.x() + wa.width();
    const int bottom = wa.y() + wa.height();
    return QPoint(right - size.width() - wa.width() / 8, bottom - size.height() - wa.height() / 8);
}

QPoint KeepInsideWorkArea(const QRect& rect, const QRect& wa) {
    int x = rect.x();
    int y = rect.y();
    const int right = wa.x() + wa.width();
    const int bottom = wa.y() + wa.height();
    if (x < wa.x()) x = wa.x() + 20;
    if (y < wa.y()) y = wa.y() + 20;
    if (x + rect.width() > right) x = right - rect.width() - 20;
    if (y + rect.height() > bottom) y = bottom - rect.height() - 20;
    return QPoint(x, y);
}

QRect WorkAreaFor(const QRect& rect, const QList<QRect>& workAreas, const QRect& primary) {
    const QPoint centre(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
    for (const QRect& wa : workAreas)
        if (wa.contains(centre)) return wa;
    QRect best = primary;
    qint64 bestArea = 0;
    for (const QRect& wa : workAreas) {
        const QRect i = wa.intersected(rect);
        const qint64 area = qint64(i.width()) * i.height();
        if (!i.isEmpty() && area > bestArea) best = wa, bestArea = area;
    }
    return best;
}

QPoint PlaceSmallWindow(const QRect& rect, const QList<QRect>& workAreas, const QRect& primary) {
    return KeepInsideWorkArea(rect, WorkAreaFor(rect, workAreas, primary));
}

QRect PlaceFrameWindow(const QRect& rect, const QSize& minimum, const QList<QRect>& workAreas,
                       const QRect& primary) {
    QRect r = rect;
    r.setWidth(std::max(r.width(), minimum.width()));
    r.setHeight(std::max(r.height(), minimum.height()));
    const QRect wa = WorkAreaFor(r, workAreas, primary);
    r.setWidth(std::min(r.width(), std::max(wa.width(), minimum.width())));
    r.setHeight(std::min(r.height(), std::max(wa.height(), minimum.height())));
    // A window partly over an edge stays where the user put it while its top edge
    // and a good part of it can still be reached.
    const QRect seen = wa.intersected(r);
    const bool shrunk = r.size() != rect.size().expandedTo(minimum);
    if (!shrunk && r.y() >= wa.y() && seen.width() >= std::min(r.width(), kReachable) &&
        seen.height() >= std::min(r.height(), kReachable))
        return r;
    const int right = wa.x() + wa.width();
    const int bottom = wa.y() + wa.height();
    int x = r.x();
    int y = r.y();
    if (x + r.width() > right) x = right - r.width();
    if (y + r.height() > bottom) y = bottom - r.height();
    x = std::max(x, wa.x());
    y = std::max(y, wa.y());
    r.moveTo(x, y);
    return r;
}

QRect FirstStartGeometry(const QRect& workArea, const QSize& minimum) {
    const QSize size(std::clamp(workArea.width() * 4 / 5,
                                std::min(minimum.width(), workArea.width()), workArea.width()),
                     std::clamp(workArea.height() * 4 / 5,
                                std::min(minimum.height(), workArea.height()), workArea.height()));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(workArea.center());
    return r;
}

}  // namespace pellmora
