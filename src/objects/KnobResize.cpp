/*
 * Computes the geometry of a resize knob's drag on a page. dragHorizontally and dragVertically
 * write the x/w and y/h halves of a Frame from the pointer and the starting rectangle, and flip a
 * side that came out negative. keepRatio and makeSquare then reshape that Frame from what the
 * drags wrote. keepOppositeSide moves a turned frame so that the side opposite the knob stays put.
 * turnAbout keeps the last few angles' sine and cosine per thread, so thousands of objects turned
 * at each step share them.
 */
#include "objects/KnobResize.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quillmark {

namespace KnobResize {

QTransform turnAbout(const QPointF &center, double degrees)
{
    // A turn of thousands of objects asks, for each of them at every step, for the sine and
    // cosine of a few angles (each object's, and the step's): the last few angles' are kept. The
    // transform is the one translating, turning and translating back makes, to the last bit.
    struct Turn
    {
        // NaN equals no angle, so an unused slot never matches a lookup.
        double degrees = std::numeric_limits<double>::quiet_NaN();
        double cos = 1.0;
        double sin = 0.0;
    };
    // Per thread, so no lock is needed; the four slots are replaced in turn through `next`.
    thread_local std::array<Turn, 4> kept;
    thread_local std::size_t next = 0;
    const Turn *found = nullptr;
    for (const Turn &turn : kept) {
        if (turn.degrees == degrees) {
            found = &turn;
            break;
        }
    }
    if (!found) {
        QTransform turn;
        turn.rotate(degrees);
        Turn &slot = kept[next];
        next = (next + 1) % kept.size();
        // m11 and m12 of a plain rotation are its cosine and sine.
        slot = {degrees, turn.m11(), turn.m12()};
        found = &slot;
    }
    const Turn &last = *found;
    // The rotation with `center` as its translation; the translate after it moves `center` to the
    // origin first, so `center` maps onto itself.
    QTransform t(last.cos, last.sin, -last.sin, last.cos, center.x(), center.y());
    t.translate(-center.x(), -center.y());
    return t;
}

QRectF mappedCornersBounds(const QRectF &r, const QTransform &turn)
{
    // The corners in the order an outline path has them.
    const QPointF corners[4] = {turn.map(r.topLeft()), turn.map(QPointF(r.x() + r.width(), r.y())),
                                turn.map(QPointF(r.x() + r.width(), r.y() + r.height())),
                                turn.map(QPointF(r.x(), r.y() + r.height()))};
    // Starts from the first corner rather than infinities, so the bounds are always those of real
    // corners.
    qreal minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF &p : corners) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QPointF knobPosition(const QRectF &f, int knob)
{
    switch (knob) {
    case 1: return {f.left(), f.top()};
    case 2: return {f.center().x(), f.top()};
    case 3: return {f.right(), f.top()};
    case 4: return {f.left(), f.center().y()};
    case 5: return {f.right(), f.center().y()};
    case 6: return {f.left(), f.bottom()};
    case 7: return {f.center().x(), f.bottom()};
    case 8: return {f.right(), f.bottom()};
    // An unknown knob gives the point (0, 0).
    default: return {};
    }
}

bool dragHorizontally(int knob, double px, const QRectF &from, bool symmetric, Frame &frame)
{
    const double x = from.x();
    const double w = from.width();
    if (isLeftKnob(knob)) {
        frame.x = px;
        // Example: from x 10, width 20 and px 4 gives x 4, width 26; symmetric adds another 6,
        // width 32, so the right edge moves out from 30 to 36.
        frame.w = w + x - px;
        if (symmetric)
            frame.w += x - frame.x;
    } else if (isRightKnob(knob)) {
        frame.w = px - x;
        if (symmetric) {
            // The step is taken at the precision the stored frames keep.
            const double d = double(float(frame.w - w));
            frame.w += d;
            frame.x = x - d;
        }
    }
    // A zero or NaN width returns NO. Example: x 12 and width -5 become x 7 and width 5.
    if (!(frame.w < 0))
        return false;
    frame.x += frame.w;
    frame.w = -frame.w;
    return true;
}

bool dragVertically(int knob, double py, const QRectF &from, bool symmetric, Frame &frame)
{
    const double y = from.y();
    const double h = from.height();
    if (isTopKnob(knob)) {
        frame.y = py;
        frame.h = h + y - py;
        if (symmetric)
            frame.h += y - frame.y;
    } else if (isBottomKnob(knob)) {
        frame.h = py - y;
        if (symmetric) {
            const double d = double(float(frame.h - h));
            frame.h += d;
            frame.y = y - d;
        }
    }
    if (!(frame.h < 0))
        return false;
    frame.y += frame.h;
    frame.h = -frame.h;
    return true;
}

void keepRatio(int knob, const QRectF &from, Frame &frame)
{
    const double w = from.width();
    const double h = from.height();
    // Example: from 40 by 20, r is 0.5; knob 7 with height 30 gives width 60 and x moved left by
    // 10, keeping the frame centred.
    const double r = double(float(h / w));
    if (knob == 2 || knob == 7) {
        frame.w = frame.h / r;
        frame.x -= (frame.w - w) / 2;
    } else {
        frame.h = r * frame.w;
        if (knob == 4 || knob == 5)
            frame.y -= (frame.h - h) / 2;
    }
    // A top corner knob keeps the bottom edge where it was, since the height was derived from the
    // width.
    if (knob == 1 || knob == 3)
        frame.y = from.y() + h - frame.h;
}

void makeSquare(Frame &frame)
{
    // Example: width 10 and height 16 move x left by 3 and make the width 16.
    if (frame.h > frame.w) {
        frame.x -= (frame.h - frame.w) / 2;
        frame.w = frame.h;
    } else {
        frame.y -= (frame.w - frame.h) / 2;
        frame.h = frame.w;
    }
}

void keepOppositeSide(const QPointF &center, double degrees, Frame &frame)
{
    const QTransform turn = turnAbout(center, degrees);
    const QPointF first = turn.map(QPointF(frame.x, frame.y));
    const QPointF second = turn.map(QPointF(frame.x + frame.w, frame.y + frame.h));
    const QPointF middle = (first + second) / 2;
    // The turned corners' midpoint is the turned centre; turning the first corner back about it
    // gives the origin that, turned about the new centre, lands where the first corner was.
    const QPointF origin = turnAbout(middle, -degrees).map(first);
    frame.x = origin.x();
    frame.y = origin.y();
}

} // namespace KnobResize

} // namespace quillmark
