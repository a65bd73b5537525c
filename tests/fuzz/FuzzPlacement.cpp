// Window places as stored in files: any numbers, on any arrangement of screens, give
// a window whose top edge can be reached on a work area.
#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser/Placement.h"

using namespace pellmora;

namespace {

// The top edge starts on a work area and a good part of it lies there (all of the
// work area's width, for one narrower than that).
bool reachable(const QRect& r, const QList<QRect>& areas) {
    for (const QRect& wa : areas) {
        const qint64 seen =
            qint64(std::min(r.right(), wa.right())) - std::max(r.left(), wa.left()) + 1;
        if (r.top() >= wa.top() && r.top() <= wa.bottom() &&
            seen >= std::min({r.width(), wa.width(), 100}))
            return true;
    }
    return false;
}

// One value after another: the order of a call's arguments is the compiler's.
int next(FuzzedDataProvider& in, int lo, int hi) { return in.ConsumeIntegralInRange(lo, hi); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Screens as a desktop may have them: a few, anywhere within a large span; with
    // none, the primary work area stands in.
    QList<QRect> areas;
    const int count = next(in, 0, 4);
    for (int i = 0; i < count; ++i) {
        const int x = next(in, -20000, 20000);
        const int y = next(in, -20000, 20000);
        const int w = next(in, 1, 8000);
        const int h = next(in, 1, 8000);
        areas << QRect(x, y, w, h);
    }
    const QRect primary = count ? areas[next(in, 0, count - 1)] : QRect(0, 0, 1024, 768);
    const int minW = next(in, 0, 3000);
    const int minH = next(in, 0, 3000);
    const QSize minimum(minW, minH);
    const int barW = next(in, 1, 200);
    const int barH = next(in, 1, 200);
    const QSize bar(barW, barH);
    TStoredRect stored;
    stored.left = in.ConsumeIntegral<int>();
    stored.top = in.ConsumeIntegral<int>();
    stored.width = in.ConsumeIntegral<int>();
    stored.height = in.ConsumeIntegral<int>();
    QList<QRect> all = areas;
    all << primary;

    const QRect frame = PlaceFrameWindow(stored, minimum, areas, primary);
    if (!reachable(frame, all)) abort();
    if (frame.width() < std::max(minimum.width(), 1) ||
        frame.height() < std::max(minimum.height(), 1))
        abort();
    // Never larger than the largest work area unless the minimum says so.
    int widest = 0, tallest = 0;
    for (const QRect& wa : all)
        widest = std::max(widest, wa.width()), tallest = std::max(tallest, wa.height());
    if (frame.width() > std::max(widest, minimum.width()) ||
        frame.height() > std::max(tallest, minimum.height()))
        abort();

    const QPoint at =
        PlaceSmallWindow({stored.left, stored.top, bar.width(), bar.height()}, areas, primary);
    if (!reachable(QRect(at, bar), all)) abort();
    return 0;
}
