// Turning, moving and resizing a group with its members, its knobs, the knob drag and the
// selection frame.
#include "objects/Group.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

#include "foundation/Language.h"
#include "foundation/Measures.h"
#include "objects/CanvasServices.h"
#include "objects/GeometryHelpers.h"
#include "platform/Modifiers.h"
#include "platform/UndoManager.h"
#include "platform/Pen.h"
#include "platform/UndoManager.h"
#include "objects/KnobResize.h"

namespace quillmark {

namespace {

using KnobResize::turnAbout;

// Builds a rect of the given size around a centre. For example, size 10x4 at (5, 5) gives x 0, y
// 3, width 10, height 4.
QRectF withCenter(const QSizeF &size, const QPointF &center)
{
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(),
                  size.height());
}

// Guards the turning and dragging code against NaN or infinite coordinates reaching member frames.
bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// One undo group on the manager for the life of the scope; nothing without a manager.
class UndoGroupScope
{
public:
    // Opens one grouping level, which the destructor closes, so everything recorded in the scope
    // undoes as a single step.
    explicit UndoGroupScope(UndoManager *manager)
        : m_manager(manager)
    {
        if (m_manager)
            m_manager->beginUndoGrouping();
    }
    ~UndoGroupScope()
    {
        if (m_manager)
            m_manager->endUndoGrouping();
    }
    // Copying is deleted, since a copy would close the same grouping a second time.
    UndoGroupScope(const UndoGroupScope &) = delete;
    UndoGroupScope &operator=(const UndoGroupScope &) = delete;

private:
    UndoManager *m_manager;
};

} // namespace

// ---- rotation ----

void Group::setAngle(float degrees, const QPointF &centre)
{
    // A non-finite angle or centre leaves the members and the frame untouched.
    if (!std::isfinite(degrees) || !finitePoint(centre))
        return;
    // Members turn only by the change. For example, a group at 30 set to 45 turns each member by
    // 15 degrees.
    const float delta = degrees - _angle;
    const double radians = double(delta) * Pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects)) {
        member->setAngle(member->angle() + delta, true);
        // The middle of its frame, about which its own turn goes.
        const QPointF m = member->frameBounds().center();
        // Turns the member's frame centre m about centre by delta. For example, centre (0, 0), m
        // (10, 0) and delta 90 give (0, 10); the frame is then moved by p - m, keeping its size.
        const QPointF p(centre.x() + (m.x() - centre.x()) * c - (m.y() - centre.y()) * s,
                        centre.y() + (m.x() - centre.x()) * s + (m.y() - centre.y()) * c);
        member->setFrameBounds(member->frameBounds().translated(p - m));
    }
    // The frame goes round with its members, or a turn about another centre (the selection's)
    // would leave it behind them. Its way back is the inverse turn.
    const QPointF b = _bounds.center();
    const QPointF turnedCentre(centre.x() + (b.x() - centre.x()) * c - (b.y() - centre.y()) * s,
                               centre.y() + (b.x() - centre.x()) * s + (b.y() - centre.y()) * c);
    // Only the position of _bounds changes; its width and height stay as they were.
    _bounds.translate(turnedCentre - b);
    // This runs after the members have moved. Undo calls setAngle with the old angle about the
    // same centre, which turns the members back by -delta.
    setAngleUndo(degrees, centre);
}

void Group::setAngle(float degrees)
{
    // With no centre given, the group turns about the middle of its own frame.
    setAngle(degrees, bounds().center());
}

// Records the previous angle and the centre for undo, then stores the new angle; setAngle has
// already moved the members.
void Group::setAngleUndo(float degrees, const QPointF &centre)
{
    const float old = _angle;
    registerUndo([old, centre](Group &group) { group.setAngle(old, centre); });
    nameAction("Change Group Angle");
    _angle = degrees;
    redisplay();
    updateRulers();
}

// ---- moving ----

void Group::moveBy(float dx, float dy)
{
    // A group with any locked member does not move at all.
    if (isLocked() || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    {
        // The member moves and the bounds change share one undo grouping.
        UndoGroupScope scope(undoManager());
        for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
            member->moveBy(QPointF(dx, dy));
        // The bounds move inside the same step, so that undo puts the knobs back with the
        // members.
        changeBounds(_bounds.translated(dx, dy));
        redisplay();
        // Moved with the rest of a selection, the group's own step is the selection's.
        if (UndoManager *manager = undoManager(); manager && manager->isUndoRegistrationEnabled())
            setActionName(localizedStringFromTable(QStringLiteral("Move Group"), QStringLiteral("UndoStrings")));
    }
}

// Moves every member's origin by the same shift as the frame. For example, with the frame at x 10
// and x = 25, each member gains 15 and the frame's left edge goes to 25 at the same width.
void Group::setOriginX(float x)
{
    if (!std::isfinite(x))
        return;
    const QRectF b = bounds();
    const double shift = double(x) - b.x();
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
        member->setOriginX(float(member->originX() + shift));
    QRectF moved = b;
    moved.moveLeft(x);
    setFrameBounds(moved, QStringLiteral("Set Origin X"));
}

void Group::setOriginY(float y)
{
    if (!std::isfinite(y))
        return;
    // Member moves and the frame change undo together as one step.
    UndoGroupScope scope(undoManager());
    const QRectF b = bounds();
    const double shift = double(y) - b.y();
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
        member->setOriginY(float(member->originY() + shift));
    QRectF moved = b;
    moved.moveTop(y);
    setFrameBounds(moved, QStringLiteral("Set Origin Y"));
}

// ---- resizing ----

void Group::scaleMembers(const QRectF &from, const QRectF &to, double sx, double sy)
{
    // Maps each member's frame centre from the from rect into the to rect and scales its size. For
    // example, from (0, 0, 100, 50) to (0, 0, 200, 100) with s 2: a 4x4 member centred on (10, 10)
    // becomes 8x8 centred on (20, 20).
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects)) {
        const QRectF f = member->frameBounds();
        const QPointF centre((f.x() + f.width() / 2 - from.x()) * sx + to.x(),
                             (f.y() + f.height() / 2 - from.y()) * sy + to.y());
        member->setFrameBounds(withCenter(QSizeF(f.width() * sx, f.height() * sy), centre));
    }
}

void Group::setWidth(float newWidth)
{
    const QRectF b = bounds();
    // Bounds without width give no factor to scale by.
    if (!(b.width() > 0) || !std::isfinite(newWidth) || !(newWidth >= 0))
        return;
    // Both sides scale by the same factor about the frame's origin. For example, a 100x50 frame
    // set to width 200 gives s 2 and a height of 100.
    const double s = double(newWidth) / b.width();
    const QRectF scaled(b.x(), b.y(), newWidth, b.height() * s);
    scaleMembers(b, scaled, s, s);
    setFrameBounds(scaled, QStringLiteral("Set Width"));
}

void Group::setHeight(float newHeight)
{
    const QRectF b = bounds();
    if (!(b.height() > 0) || !std::isfinite(newHeight) || !(newHeight >= 0))
        return;
    const double s = double(newHeight) / b.height();
    const QRectF scaled(b.x(), b.y(), b.width() * s, newHeight);
    scaleMembers(b, scaled, s, s);
    setFrameBounds(scaled, QStringLiteral("Set Height"));
}

int Group::resizeByMovingKnob(int knob, const QPointF &point, unsigned modifierFlags)
{
    if (!finitePoint(point))
        return knob;
    // Shift is a plain flag, but symmetric needs both Command and Control held.
    const bool shift = (modifierFlags & ShiftKeyMask) != 0;
    const bool symmetric =
        (modifierFlags & CommandKeyMask) != 0 && (modifierFlags & ControlKeyMask) != 0;
    const QRectF b0 = bounds();
    const double x0 = b0.x(), y0 = b0.y(), w0 = b0.width(), h0 = b0.height();
    const QPointF c0 = b0.center();
    // For a turned group the pointer is turned back about the old centre, so the knob logic works
    // in the group's unturned frame.
    const QPointF p = _angle != 0.0f ? turnAbout(c0, -double(_angle)).map(point) : point;

    const bool edgesSymmetric = symmetric && !shift;
    KnobResize::Frame dragged{x0, y0, w0, h0};
    // A true result means the drag crossed the opposite edge. The members are mirrored and the
    // knob becomes its mirror, and that knob is the one returned.
    if (KnobResize::dragHorizontally(knob, p.x(), b0, edgesSymmetric, dragged)) {
        knob = ColorRect::flipKnob(knob, true);
        for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
            member->flipHorizontally();
    }
    if (KnobResize::dragVertically(knob, p.y(), b0, edgesSymmetric, dragged)) {
        knob = ColorRect::flipKnob(knob, false);
        for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
            member->flipVertically();
    }

    // Bounds without width or height have no ratio to keep.
    const bool hasRatio = w0 > 0 && h0 > 0;
    // Without symmetric the ratio is kept whenever there is one; with symmetric plus Shift it is
    // kept and the frame recentred; symmetric alone relies on the edge handling in the drag calls.
    if (!symmetric) {
        if (hasRatio)
            KnobResize::keepRatio(knob, b0, dragged);
    } else if (shift) {
        // A frame with no size has no ratio, so Shift makes the dragged frame square instead.
        if (w0 == 0 && h0 == 0) {
            KnobResize::makeSquare(dragged);
        } else {
            if (hasRatio)
                KnobResize::keepRatio(knob, b0, dragged);
            // Recentres the ratio-kept frame on the original centre c0.
            dragged.x = c0.x() - dragged.w / 2;
            dragged.y = c0.y() - dragged.h / 2;
        }
    }

    // For a turned group the dragged frame is adjusted about c0 by the group's angle before it is
    // applied.
    if (_angle != 0.0f)
        KnobResize::keepOppositeSide(c0, double(_angle), dragged);
    const double nx = dragged.x, ny = dragged.y, nw = dragged.w, nh = dragged.h;

    const QRectF frame(nx, ny, nw, nh);
    // A non-finite result changes nothing and returns the knob as it now is.
    if (!finitePoint(frame.topLeft()) || !finitePoint(frame.bottomRight()))
        return knob;
    // A side of no extent scales nothing: the members keep that size and follow the origin.
    const double sx = w0 > 0 ? nw / w0 : 1.0;
    const double sy = h0 > 0 ? nh / h0 : 1.0;
    // The frame and every member's new frame form one undo step inside the drag's outer grouping.
    UndoGroupScope scope(undoManager());
    setFrameBounds(frame, QStringLiteral("Resize group"));
    scaleMembers(b0, frame, sx, sy);
    // The members' own frame changes named the step after themselves.
    nameAction("Resize group");
    return knob;
}

// ---- knobs ----

int Group::knobUnderPoint(const QPointF &point) const
{
    // Knob squares keep one size on screen. For example, a handle width of 6 at zoom 2 gives side
    // 3.
    const double side = double(handleWidth()) / getZoom();
    const QRectF b = bounds();
    const QPointF p = _angle != 0.0f ? turnAbout(b.center(), -double(_angle)).map(point) : point;
    int found = 0;
    // Each knob is tested and the last hit wins, so when squares overlap on a tiny frame the
    // higher knob number is reported.
    for (int knob = 1; knob <= 8; ++knob) {
        if (squareAt(knobLocation(knob), side).contains(p))
            found = knob;
    }
    if (found)
        return found;
    // The knob rect is given at the origin; rotateKnobUnderPoint moves it onto each corner spot.
    return rotateKnobUnderPoint(QRectF(0, 0, side, side), p);
}

int Group::rotateKnobUnderPoint(const QRectF &knobRect, const QPointF &point) const
{
    const double d = double(handleWidth()) / getZoom();
    const QRectF b = bounds();
    // One spot lies diagonally outside each corner, at distance d on both axes.
    const QPointF spots[4] = {{b.right() + d, b.top() - d},
                              {b.left() - d, b.top() - d},
                              {b.left() - d, b.bottom() + d},
                              {b.right() + d, b.bottom() + d}};
    for (const QPointF &spot : spots) {
        QRectF square = knobRect;
        square.moveCenter(spot);
        if (square.contains(point))
            return 11;
    }
    return 0;
}

// The start bounds stay fixed for the whole drag and are passed to the rulers at each step.
void Group::beginTrackKnob(int knob)
{
    trackedKnob = knob;
    tracking = true;
    trackStartBounds = bounds();
    // Every step of one drag arrives with its own event; together they are one undo step.
    if (UndoManager *manager = undoManager()) {
        manager->beginUndoGrouping();
        // The flag lets endTrackKnob close only the grouping that this drag opened.
        trackGroupOpen = true;
    }
    if (rectsView)
        rectsView->beginEchoingMoveToRulers(trackStartBounds);
}

void Group::continueTrackKnob(const QPointF &point, unsigned modifierFlags)
{
    if (!tracking)
        return;
    // The knob that is returned replaces the tracked one, so after a flip later steps drag the
    // mirrored knob.
    trackedKnob = resizeByMovingKnob(trackedKnob, point, modifierFlags);
    if (rectsView) {
        rectsView->updateObjectValues();
        rectsView->invalidateGraphic(nullptr);
        rectsView->continueEchoingMoveToRulers(trackStartBounds);
    }
}

void Group::endTrackKnob()
{
    if (!tracking)
        return;
    tracking = false;
    if (trackGroupOpen) {
        trackGroupOpen = false;
        // The grouping is closed only while one is still open.
        if (UndoManager *manager = undoManager(); manager && manager->groupingLevel() > 0)
            manager->endUndoGrouping();
    }
    if (rectsView) {
        rectsView->stopEchoingMoveToRulers();
        rectsView->updateRulers();
    }
}

// ---- drawing ----

void Group::rotateSelection(QPainter *painter, float degrees) const
{
    if (!painter || degrees == 0.0f)
        return;
    // The turn is applied on top of the painter's current transform. drawSelect passes half of
    // _angle, and doubling it here gives a full _angle turn about the frame's centre.
    painter->setTransform(turnAbout(bounds().center(), 2.0 * double(degrees)), true);
}

void Group::drawSelect(QPainter *painter)
{
    // No selection marks are drawn while the view is printing.
    if (!painter || (rectsView && rectsView->isPrinting()))
        return;
    const double z = getZoom();
    // Thousands of groups are marked at each repaint: only a turned one saves the painter's
    // state, and its eight knobs share one mapping to the screen and one colour.
    const bool turned = _angle != 0.0f;
    if (turned) {
        painter->save();
        rotateSelection(painter, _angle / 2.0f);
    }
    const QRectF area = bounds();
    QPainterPath frame;
    frame.addRect(area);
    // A width of 0.2 / z keeps the frame line the same thin width on screen at any zoom.
    painter->strokePath(frame, makePen(Qt::gray, 0.2 / z));
    QPointF knobs[8];
    // Knob numbers 1 to 8 are stored at indexes 0 to 7 and drawn in one call.
    for (int knob = 1; knob <= 8; ++knob)
        knobs[knob - 1] = KnobResize::knobPosition(area, knob);
    ColorRect::drawKnobs(painter, knobs, z, ColorRect::knobColor(isLocked(), isResizable()));
    if (turned)
        painter->restore();
}

void Group::drawHandleAtPoint(const QPointF &point, QPainter *painter) const
{
    // Draws one knob at the given point with the same zoom and lock and resize colour as the
    // selection knobs.
    ColorRect::drawKnobs(painter, std::span<const QPointF>(&point, 1), getZoom(),
                         ColorRect::knobColor(isLocked(), isResizable()));
}

void Group::drawRotateHandle(const QPointF &, QPainter *) const
{
}

} // namespace quillmark
