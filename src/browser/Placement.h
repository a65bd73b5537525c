#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace pellmora {

// The float bar's alpha value for a percentage: percent times 2.55, rounded to the
// nearest integer with halves going to the even neighbour (30 % gives 76, 50 % 128).
int TransparencyAlpha(int percent);
// The percentage item that shows an alpha value as checked, or 0 for none.
int TransparencyPercentOf(int alpha);

// Where the float bar stands before its saved place is read: an eighth of the work
// area in from its right and bottom edges.
QPoint FloatBarDefaultPos(const QRect& workArea, const QSize& size);

// A window's place as stored in a file: any four numbers. A QRect cannot hold them,
// as its right and bottom edges overflow near the integer limits.
struct TStoredRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    TStoredRect() = default;
    TStoredRect(int l, int t, int w, int h) : left(l), top(t), width(w), height(h) {}
    TStoredRect(const QRect& r) : TStoredRect(r.x(), r.y(), r.width(), r.height()) {}
};

// The float bar's rule for staying visible: an edge beyond the work area brings the
// window back, 20 pixels inside that edge. A window larger than the work area keeps
// its left and top edges on it.
QPoint KeepInsideWorkArea(const TStoredRect& rect, const QRect& workArea);

// The work area a window belongs to: the one holding the centre of its rectangle,
// else the one it overlaps most, else the primary one (a screen that has gone).
QRect WorkAreaFor(const TStoredRect& rect, const QList<QRect>& workAreas, const QRect& primary);

// A small window placed from a stored position: kept inside its work area by the
// float bar's rule.
QPoint PlaceSmallWindow(const TStoredRect& rect, const QList<QRect>& workAreas,
                        const QRect& primary);

// The main window (or a floating panel) from a stored rectangle: no larger than its
// work area and no smaller than minimum. It stays where it was while its top edge is
// inside the work area and at least 100 pixels of it each way are; otherwise it is
// moved wholly inside (its top left corner on the work area when it cannot fit).
QRect PlaceFrameWindow(const TStoredRect& rect, const QSize& minimum, const QList<QRect>& workAreas,
                       const QRect& primary);

// The main window at its first start, when no place is stored: four fifths of the work
// area each way (no smaller than minimum, no larger than the area), centred in it.
QRect FirstStartGeometry(const QRect& workArea, const QSize& minimum);

}  // namespace pellmora
