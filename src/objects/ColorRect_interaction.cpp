// Direct manipulation of an object: creation by dragging, knob resizing with its modifier
// rules and mirroring, rotation, hit-testing, moving, and the rotated geometry that the
// drawing, the canvas and the runaround text share.
#include "objects/ColorRect.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "foundation/Language.h"
#include "objects/CanvasServices.h"
#include "objects/GeometryHelpers.h"
#include "objects/KnobResize.h"
#include "platform/Modifiers.h"

namespace quillmark {

namespace {

using KnobResize::knobPosition;
using KnobResize::turnAbout;

} // namespace

// ---- creation ----

void ColorRect::beginCreate(const QPointF &point)
{
    // The start point is snapped through the main view when there is one; the frame starts as a
    // zero-size box there. It uses knob 8, which indexToKnob gives for the bottom-right corner, so
    // the first drag moves that corner.
    const QPointF p = _mainView ? _mainView->constrainedPoint(point) : point;
    setFrameBounds(QRectF(p, QSizeF(0, 0)));
    _createKnob = 8;
    if (_mainView)
        _mainView->beginEchoingMoveToRulers(_frameBounds);
}

// Call this only between beginCreate and endCreate. Each step keeps the knob that
// resizeByMovingKnob returns. If the drag crosses the start point, that call flips the object and
// swaps the knob, and later steps go on moving the swapped knob.
void ColorRect::continueCreate(const QPointF &point, unsigned modifierFlags)
{
    // Each step snaps afresh, not to the guides the previous step found.
    if (_mainView)
        _mainView->clearGridSnap();
    const QPointF p = _mainView ? _mainView->constrainedPoint(point) : point;
    // If the knob is out of the 0–8 range, flipKnob leaves it unchanged.
    _createKnob = resizeByMovingKnob(_createKnob, p, modifierFlags);
    if (_mainView)
        _mainView->continueEchoingMoveToRulers(_frameBounds);
}

bool ColorRect::endCreate()
{
    if (_mainView)
        _mainView->stopEchoingMoveToRulers();
    // The knob goes back to 8 so the next creation starts from the same corner.
    _createKnob = 8;
    // A click without a drag leaves both sides at zero and reports false. A line-like frame with
    // only one side non-zero still counts as created.
    return _frameBounds.width() > 0 || _frameBounds.height() > 0;
}

// ---- resizing ----

int ColorRect::flipKnob(int knob, bool horizontal)
{
    // This table mirrors left and right: 1↔3, 4↔5 and 6↔8, while 0, 2 and 7 stay. The next table
    // mirrors top and bottom: 1↔6, 2↔7 and 3↔8, while 4 and 5 stay.
    static const int acrossVertical[9] = {0, 3, 2, 1, 5, 4, 8, 7, 6};
    static const int acrossHorizontal[9] = {0, 6, 7, 8, 4, 5, 1, 2, 3};
    // Knobs outside the table, such as the rotate knob 11, pass through unchanged.
    if (knob < 0 || knob > 8)
        return knob;
    return horizontal ? acrossVertical[knob] : acrossHorizontal[knob];
}

int ColorRect::resizeByMovingKnob(int knob, const QPointF &point, unsigned modifierFlags)
{
    const bool shift = (modifierFlags & ShiftKeyMask) != 0;
    const bool option = (modifierFlags & AlternateKeyMask) != 0;
    const bool fixed = fixRatio();
    const double x = _frameBounds.x();
    const double y = _frameBounds.y();
    const double w = _frameBounds.width();
    const double h = _frameBounds.height();
    const QPointF c = _frameBounds.center();
    const bool zeroSize = w == 0 && h == 0;
    // Option alone resizes about the centre. With shift it changes the ratio rules below instead.
    const bool symmetric = option && !shift;

    // The drag works in the object's own unrotated frame.
    const QPointF p = _angle != 0.0f ? turnAbout(c, -double(_angle)).map(point) : point;
    // A non-finite point, for example from a NaN angle, abandons the step. The frame stays as it
    // is and the caller keeps its knob.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
        return knob;

    // The frame as it was: flipping below may change the object's own.
    const QRectF from(x, y, w, h);
    KnobResize::Frame frame{x, y, w, h};
    // When a drag reports true, the knob is replaced by its mirror and the object is mirrored too.
    // A knob pulled past the opposite side then carries on as that side's knob. The vertical check
    // runs with the knob the horizontal one may already have swapped.
    if (KnobResize::dragHorizontally(knob, p.x(), from, symmetric, frame)) {
        knob = flipKnob(knob, true);
        flipHorizontally();
    }
    if (KnobResize::dragVertically(knob, p.y(), from, symmetric, frame)) {
        knob = flipKnob(knob, false);
        flipVertically();
    }

    // This reduces to: a non-empty frame keeps its ratio when the object fixes its ratio and
    // option is up, or when it does not fix it and shift is down. A fixed ratio with option held
    // resizes freely.
    const bool keepRatio = (fixed && !option && !zeroSize) || (!fixed && shift && !option && !zeroSize)
                           || (!fixed && shift && option && !zeroSize);
    // Shift plus option on an empty, unfixed frame has no ratio to keep, so the frame is made
    // square instead.
    const bool square = !fixed && shift && option && zeroSize;
    // A frame without width or height has no ratio to keep; the step stays free.
    if (keepRatio && w > 0 && h > 0) {
        KnobResize::keepRatio(knob, from, frame);
        // With shift plus option on an unfixed object, the ratio-kept frame is centred back on the
        // old centre. For example, with centre (50, 50) and a new size of 40×20, the origin
        // becomes (30, 40).
        if (shift && option && !fixed) {
            frame.x = c.x() - frame.w / 2;
            frame.y = c.y() - frame.h / 2;
        }
    } else if (square) {
        KnobResize::makeSquare(frame);
    }

    // Keeps the side opposite the knob in its place on the page.
    if (_angle != 0.0f)
        KnobResize::keepOppositeSide(c, double(_angle), frame);
    const double nx = frame.x, ny = frame.y, nw = frame.w, nh = frame.h;

    // The frame is set before the view is told, so the redraw sees the new bounds. The possibly
    // flipped knob is returned for the caller's next step.
    setFrameBounds(QRectF(nx, ny, nw, nh));
    if (_mainView)
        _mainView->invalidateGraphic(nullptr);
    return knob;
}

// ---- rotation ----

void ColorRect::rotateByMovingKnob(float delta)
{
    // A non-finite delta is ignored, so the angle can never become NaN.
    if (!std::isfinite(delta))
        return;
    // fmod keeps the sign of its first argument, so negative results are lifted by 360. For
    // example, 10 − 30 gives −20, which becomes 340, and 350 + 20 gives 10. The angle stays in [0,
    // 360).
    float a = std::fmod(angle() + delta, 360.0f);
    if (a < 0)
        a += 360.0f;
    setAngle(a, false);
}

void ColorRect::beginRotation()
{
    // The angle before the gesture is kept so that endRotation can register a single undo for the
    // whole drag.
    _rotationStartAngle = _angle;
    _rotationTracking = true;
}

void ColorRect::endRotation()
{
    // An end without a begin, or a second end, does nothing.
    if (!_rotationTracking)
        return;
    _rotationTracking = false;
    // A rotation that returns to its start angle leaves no undo entry.
    if (_angle == _rotationStartAngle)
        return;
    const float start = _rotationStartAngle;
    registerUndo([start](ColorRect &object) { object.restoreRotation(start); });
    nameAction("Rotate Object(s)");
}

void ColorRect::restoreRotation(float angle)
{
    const float current = _angle;
    // Each undo registers the inverse step with the current angle, so undo and redo alternate
    // between the two angles.
    registerUndo([current](ColorRect &object) { object.restoreRotation(current); });
    setAngle(angle, false);
    nameAction("Rotate Object(s)");
}

// ---- hit-testing ----

int ColorRect::knobUnderPoint(const QPointF &point) const
{
    // When knobs belong to the group, no knob of this object is reported.
    if (group && knobsBelongToGroup())
        return 0;
    // The point is turned back by the angle, so knobs are tested in the unrotated frame.
    const QPointF p = turnAbout(_frameBounds.center(), -double(_angle)).map(point);
    // A handle width given in screen pixels becomes page units. For example, a width of 6 at zoom
    // 2 gives 3 units, so knobs keep a constant size on screen.
    const double side = double(handleWidth()) / getZoom();
    const unsigned mask = knobMask();
    int found = 0;
    for (int knob = 1; knob <= 8; ++knob) {
        if (!(mask & (1u << knob)))
            continue;
        if (squareAt(knobPosition(_frameBounds, knob), side).contains(p)) {
            // Where squares overlap, as on a tiny frame, knob 8 wins at once. Otherwise the
            // highest-numbered knob that was hit is returned.
            if (knob == 8)
                return 8;
            found = knob;
        }
    }
    if (found)
        return found;
    // The rotate squares have the same side length. They are tested with the point already
    // unturned.
    return rotateKnobUnderPoint(QRectF(0, 0, side, side), p);
}

int ColorRect::rotateKnobUnderPoint(const QRectF &knobRect, const QPointF &point) const
{
    // Bit 11 of the mask enables the rotate knob.
    if (!(knobMask() & (1u << 11)))
        return 0;
    const double d = double(handleWidth()) / getZoom();
    const QRectF &f = _frameBounds;
    // Each rotate square is centred one handle width diagonally outside a corner of the unrotated
    // frame.
    const QPointF centers[4] = {{f.right() + d, f.top() - d},
                                {f.left() - d, f.top() - d},
                                {f.left() - d, f.bottom() + d},
                                {f.right() + d, f.bottom() + d}};
    for (const QPointF &c : centers) {
        QRectF square = knobRect;
        square.moveCenter(c);
        if (square.contains(point))
            return 11;
    }
    return 0;
}

int ColorRect::linkUnderPoint(const QPointF &point) const
{
    if (!hasText())
        return 0;
    const QPointF p = turnAbout(_frameBounds.center(), -double(_angle)).map(point);
    const double z = getZoom();
    const double side = (1.0 + double(handleWidth())) / z;
    const double before = double(handleHalfWidth()) / z;
    const QRectF &f = _frameBounds;
    // The marks sit 5 units plus a tenth of the height in from the top-left and bottom-right
    // corners. For example, a frame from y = 0 to y = 100 puts the previous-box mark at y = 15.
    const QPointF previousMark(f.left(), f.top() + 5.0 + 0.1 * f.height());
    const QPointF nextMark(f.right(), f.bottom() - 5.0 - 0.1 * f.height());
    // The square has a side of one pixel more than a handle, starting half a handle before the
    // mark. Where the two squares overlap, the next-box mark (2) wins over the previous one (1).
    if (QRectF(nextMark.x() - before, nextMark.y() - before, side, side).contains(p))
        return 2;
    if (QRectF(previousMark.x() - before, previousMark.y() - before, side, side).contains(p))
        return 1;
    return 0;
}

bool ColorRect::hitTest(const QPointF &point, bool selected) const
{
    // A selected object is also hit on its knobs. Its link marks count too, but only for text that
    // is not powertext.
    if (selected) {
        if (knobUnderPoint(point) != 0)
            return true;
        if (!_powertext && linkUnderPoint(point) != 0)
            return true;
    }
    const BezierPath outline = getRotatedBounds();
    // An empty outline falls back to the plain frame rectangle.
    if (outline.isEmpty())
        return _frameBounds.contains(point);
    BezierPath area = outline;
    return area.containsPoint(point);
}

// ---- moving ----

void ColorRect::moveBy(const QPointF &delta)
{
    // A locked object, a zero delta or a non-finite delta leaves the frame and the view untouched.
    if (_locked || delta.isNull() || !std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        return;
    setFrameBounds(_frameBounds.translated(delta));
    if (_mainView) {
        _mainView->invalidateGraphic(nullptr);
        // Moving marks the document as changed, which resizing here does not do.
        _mainView->wasChanged(true);
    }
}

void ColorRect::moveImageBy(const QPointF &delta)
{
    if (!std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        return;
    // Offsets are kept in units of 72 page units. For example, a drag of 36 adds 0.5. Each offset
    // is clamped to ±maxImageOffset.
    _ximg_offset = float(std::clamp(_ximg_offset + delta.x() / 72.0, -maxImageOffset, maxImageOffset));
    _yimg_offset = float(std::clamp(_yimg_offset + delta.y() / 72.0, -maxImageOffset, maxImageOffset));
    if (_mainView)
        _mainView->invalidateGraphic(this);
}

// ---- rotated geometry ----

std::optional<BezierPath> ColorRect::getRotatedBoundsPath(const BezierPath &path) const
{
    // No path is returned for an unrotated object or an empty path. The caller then uses the path
    // as it is.
    if (path.isEmpty() || _angle == 0.0f)
        return std::nullopt;
    const QTransform turn = turnAbout(_frameBounds.center(), double(_angle));
    BezierPath turned;
    turned.setLineWidth(path.lineWidth());
    turned.setWindingRule(path.windingRule());
    QPointF pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i, pts)) {
        case BezierPath::MoveTo:
            turned.moveTo(turn.map(pts[0]));
            break;
        case BezierPath::LineTo:
            turned.lineTo(turn.map(pts[0]));
            break;
        case BezierPath::CurveTo:
            // Each element lists its control points before its end point. curveTo takes the end
            // point first, so the points are reordered.
            turned.curveTo(turn.map(pts[2]), turn.map(pts[0]), turn.map(pts[1]));
            break;
        case BezierPath::ClosePath:
            break;
        }
    }
    // Close elements of the source are skipped, and the turned path is closed once at the end.
    turned.closePath();
    return turned;
}

BezierPath ColorRect::getRotatedBounds() const
{
    const BezierPath plain = bezierClipPath();
    if (_angle == 0.0f)
        return plain;
    // value_or keeps the unturned path when the source is empty.
    return getRotatedBoundsPath(plain).value_or(plain);
}

QRectF ColorRect::turnedFrameBounds() const
{
    // Each corner turned as the outline path's are.
    return KnobResize::mappedCornersBounds(_frameBounds, _angle != 0.0f ? turnAbout(_frameBounds.center(), double(_angle))
                                                                         : QTransform());
}

QRectF ColorRect::drawingBounds() const
{
    // The frame grows by half a handle on each side, so knobs centred on its edges are redrawn
    // with it.
    QRectF area = _frameBounds.adjusted(-handleHalfWidth(), -handleHalfWidth(),
                                        handleHalfWidth(), handleHalfWidth());
    if (_angle != 0.0f) {
        // A rotated object uses its turned outline's bounds grown by a full handle. If the outline
        // is empty, the unrotated area stays.
        if (const std::optional<QRectF> turned = turnedOutlineBounds())
            area = turned->adjusted(-handleWidth(), -handleWidth(), handleWidth(), handleWidth());
    }
    // A drawn shadow falls outside the box (in page points, whatever the zoom). The shadow
    // setters redraw the old area before they change it, so a shadow switched off or made
    // smaller is cleared although it no longer counts here.
    if (drawsShadow()) {
        const double reach = shadowReach();
        if (reach > 0)
            area = area.united(area.adjusted(-reach, -reach, reach, reach));
    }
    return area;
}

std::optional<QRectF> ColorRect::turnedOutlineBounds() const
{
    if (_angle == 0.0f)
        return std::nullopt;
    const BezierPath outline = bezierPath();
    if (outline.isEmpty())
        return std::nullopt;
    return outline.mappedBounds(turnAbout(_frameBounds.center(), double(_angle)));
}

double ColorRect::shadowReach() const
{
    // Negative blur counts as zero. For example, a distance of −4 with a blur of 3 reaches 4 + 6 =
    // 10.
    return std::abs(_shadowDistance) + 2.0 * std::max(0, _shadowBlur);
}

bool ColorRect::outlineIntersectsRect(const QRectF &rect) const
{
    const BezierPath outline = getRotatedBounds();
    if (outline.isEmpty())
        return _frameBounds.intersects(rect);
    QPainterPath area = outline.toPainterPath();
    // With the winding rule, areas where subpaths overlap count as inside.
    area.setFillRule(Qt::WindingFill);
    const QRectF bounds = area.boundingRect();
    // An outline without area (a frame of no width or height) is touched where its bounds are.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return rect.intersects(bounds.adjusted(-0.5, -0.5, 0.5, 0.5));
    return area.intersects(rect);
}

QRectF ColorRect::rulerBounds() const
{
    return frameBoundsRotated();
}

QRectF ColorRect::rotateRectCenter(const QRectF &rect) const
{
    // Angles that truncate to a multiple of 180, such as 0, 0.5 or 180, leave the rect as it is,
    // and so does a non-finite angle.
    if (!std::isfinite(_angle) || int(_angle) % 180 == 0)
        return rect;
    // Other angles swap the sides about the same centre. For example, a 100×40 rect becomes
    // 40×100.
    QRectF turned(0, 0, rect.height(), rect.width());
    turned.moveCenter(rect.center());
    return turned;
}

void ColorRect::rotateFrame(QPainter *painter, float angle) const
{
    if (!painter)
        return;
    // A single mirror reverses the sense of turning, so the angle is negated as 360 − angle. Two
    // mirrors cancel.
    if (_flipH != _flipV)
        angle = 360.0f - angle;
    if (angle == 0.0f)
        return;
    // The turn is combined with the painter's current transform. It is meant to follow flipFrame,
    // as drawSelect calls them.
    painter->setTransform(turnAbout(_frameBounds.center(), double(angle)), true);
}

QTransform ColorRect::frameTurn(float angle) const
{
    QTransform placed;
    const QPointF c = _frameBounds.center();
    if (_flipH || _flipV) {
        placed.translate(c.x(), c.y());
        // _flipV mirrors x and _flipH mirrors y, both about the frame's centre.
        placed.scale(_flipV ? -1.0 : 1.0, _flipH ? -1.0 : 1.0);
        placed.translate(-c.x(), -c.y());
    }
    if (_flipH != _flipV)
        angle = 360.0f - angle;
    if (angle != 0.0f)
        placed = turnAbout(c, double(angle)) * placed;
    return placed;
}

void ColorRect::flipFrame(QPainter *painter) const
{
    // Without a null painter check or any mirror flag set, the painter is left untouched.
    if (!painter || !(_flipH || _flipV))
        return;
    const QPointF c = _frameBounds.center();
    QTransform mirror;
    mirror.translate(c.x(), c.y());
    mirror.scale(_flipV ? -1.0 : 1.0, _flipH ? -1.0 : 1.0);
    mirror.translate(-c.x(), -c.y());
    // The mirror is combined with the painter's transform, so callers must save its state around
    // it.
    painter->setTransform(mirror, true);
}

} // namespace quillmark
