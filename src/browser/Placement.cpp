#include "browser/Placement.h"

#include <algorithm>
#include <limits>
#include <utility>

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

namespace {

// Edges are worked out in 64 bits: a stored place may sit at either integer limit.
struct Span {
    qint64 x, y, w, h;
    qint64 right() const { return x + w; }
    qint64 bottom() const { return y + h; }
};

Span spanOf(const TStoredRect& r) { return {r.left, r.top, r.width, r.height}; }
Span spanOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Width and height of the overlap, 0 each when there is none.
std::pair<qint64, qint64> overlap(const Span& a, const Span& b) {
    const qint64 w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const qint64 h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return {0, 0};
    return {w, h};
}

int toInt(qint64 v) {
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// By its corners: QRect's own sums are made in int.
QRect rectOf(qint64 x, qint64 y, qint64 w, qint64 h) {
    return QRect(QPoint(toInt(x), toInt(y)), QPoint(toInt(x + w - 1), toInt(y + h - 1)));
}

}  // namespace

QPoint KeepInsideWorkArea(const TStoredRect& rect, const QRect& workArea) {
    const Span wa = spanOf(workArea);
    const qint64 w = std::max(rect.width, 1);
    const qint64 h = std::max(rect.height, 1);
    qint64 x = rect.left;
    qint64 y = rect.top;
    if (x < wa.x) x = wa.x + 20;
    if (y < wa.y) y = wa.y + 20;
    if (x + w > wa.right()) x = wa.right() - w - 20;
    if (y + h > wa.bottom()) y = wa.bottom() - h - 20;
    return QPoint(toInt(std::max(x, wa.x)), toInt(std::max(y, wa.y)));
}

QRect WorkAreaFor(const TStoredRect& rect, const QList<QRect>& workAreas, const QRect& primary) {
    const Span r = spanOf(rect);
    const qint64 cx = r.x + r.w / 2;
    const qint64 cy = r.y + r.h / 2;
    for (const QRect& area : workAreas) {
        const Span wa = spanOf(area);
        if (cx >= wa.x && cx < wa.right() && cy >= wa.y && cy < wa.bottom()) return area;
    }
    QRect best = primary;
    qint64 bestArea = 0;
    for (const QRect& area : workAreas) {
        const auto [w, h] = overlap(spanOf(area), r);
        // Neither is more than a work area's side: the product fits.
        if (w * h > bestArea) best = area, bestArea = w * h;
    }
    return best;
}

QPoint PlaceSmallWindow(const TStoredRect& rect, const QList<QRect>& workAreas,
                        const QRect& primary) {
    return KeepInsideWorkArea(rect, WorkAreaFor(rect, workAreas, primary));
}

QRect PlaceFrameWindow(const TStoredRect& rect, const QSize& minimum, const QList<QRect>& workAreas,
                       const QRect& primary) {
    // A window is never less than a pixel each way.
    const qint64 wantedW = std::max<qint64>({rect.width, minimum.width(), 1});
    const qint64 wantedH = std::max<qint64>({rect.height, minimum.height(), 1});
    Span r{rect.left, rect.top, wantedW, wantedH};
    const Span wa = spanOf(WorkAreaFor(
        TStoredRect(rect.left, rect.top, toInt(wantedW), toInt(wantedH)), workAreas, primary));
    r.w = std::min<qint64>(r.w, std::max<qint64>({wa.w, minimum.width(), 1}));
    r.h = std::min<qint64>(r.h, std::max<qint64>({wa.h, minimum.height(), 1}));
    // A window partly over an edge stays where the user put it while its top edge
    // and a good part of it can still be reached.
    const auto [seenW, seenH] = overlap(wa, r);
    const bool shrunk = r.w != wantedW || r.h != wantedH;
    if (!shrunk && r.y >= wa.y && seenW >= std::min<qint64>(r.w, kReachable) &&
        seenH >= std::min<qint64>(r.h, kReachable))
        return rectOf(r.x, r.y, r.w, r.h);
    qint64 x = std::min(r.x, wa.right() - r.w);
    qint64 y = std::min(r.y, wa.bottom() - r.h);
    x = std::max(x, wa.x);
    y = std::max(y, wa.y);
    return rectOf(x, y, r.w, r.h);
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
