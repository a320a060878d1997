/*
 * Keeps two merge fields side by side as one pair: a title followed by its contents. The title and
 * contents are picked out of the members by their title mark, and updateGroupField, scaleByX and
 * the alignment cases place the title so that both outlines meet and their first lines end level.
 * Turning moves each member's centre about a common centre while the member turns by the same
 * amount, and scaling first turns the pair upright, then scales and realigns it, then turns it
 * back. The pair's bounds, width and selection marks are all taken from the members. The
 * show-title and capitalise flags are stored as YES/NO strings next to the group's own keys.
 */
#include "database/merge/GroupField.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "database/merge/ColorField.h"
#include "foundation/Language.h"
#include "objects/CanvasServices.h"
#include "objects/KnobResize.h"
#include "platform/UndoManager.h"
#include "platform/UndoRegistrationOff.h"

namespace quillmark {

namespace {

const QString ShowTitleKey = QStringLiteral("ShowTitleKey");
const QString CapitalizeTitleKey = QStringLiteral("CapitalizeTitleKey");

// Maps the point by the turn of `degrees` about `centre` that KnobResize builds.
QPointF turned(const QPointF &point, double degrees, const QPointF &centre)
{
    return KnobResize::turnAbout(centre, degrees).map(point);
}

// A member's turned outline's bounds; a merge field's from its frame alone, without building
// the outline (a turn of thousands of pairs asks at every step).
QRectF turnedBounds(const ColorRect &member)
{
    // Only an object of exactly the ColorField type takes the frame-only path; any other type, a
    // subclass included, builds its outline.
    return typeid(member) == typeid(ColorField) ? member.turnedFrameBounds() : member.getRotatedBounds().bounds();
}

// Text is trimmed and then read as set for YES or true in any case, or for a nonzero integer: "
// yes " and "2" are set, while "NO", "0" and any other word are not. Values that are not strings
// go through toBool.
bool readFlag(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || text.toInt() != 0;
    }
    return value.toBool();
}

// The rotation knob looks alike on every pair at one zoom: it is drawn once into a picture of
// device pixels and copied where each pair shows it, on whole pixels. The knobs of thousands of
// selected pairs are drawn at each repaint; each filled as an antialiased circle of its own
// cost as much as the rest of the pair's drawing.
constexpr int KnobPadding = 1;

// Looks are kept per thread, keyed by device size and RGBA colour, with at most eight of them;
// when the list is full the oldest is dropped. The picture is padded on every side so the smoothed
// edge is not cut: a side of 9.5 gives ceil 10 plus 2, a 12×12 picture.
QImage knobPicture(const QSizeF &side, const QColor &color)
{
    struct Look
    {
        QSizeF side;
        QRgb color;
        QImage picture;
    };
    thread_local std::vector<Look> held;
    for (const Look &look : held) {
        if (look.side == side && look.color == color.rgba())
            return look.picture;
    }
    // Zooms come and go: a few looks are kept.
    if (held.size() >= 8)
        held.erase(held.begin());
    const QSize size(int(std::ceil(side.width())) + 2 * KnobPadding, int(std::ceil(side.height())) + 2 * KnobPadding);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath oval;
        oval.addEllipse(QRectF(QPointF(KnobPadding, KnobPadding), side));
        painter.fillPath(oval, color);
    }
    held.push_back({side, color.rgba(), picture});
    return picture;
}

// Copies the knob's picture centred on `point`; false when the painter turns or blends what
// it draws (the knob is filled as it stands then).
bool copyKnob(QPainter *painter, const QPointF &point, double side, const QColor &color)
{
    // Only a transform without turn or shear, full opacity and plain source-over blending keep a
    // copied picture identical to a fill.
    const QTransform toDevice = painter->deviceTransform();
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible() || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QSizeF deviceSide(side * std::abs(toDevice.m11()), side * std::abs(toDevice.m22()));
    // A NaN size fails these comparisons as well; sizes of 256 or more are filled directly so that
    // no large pictures are cached.
    if (!(deviceSide.width() > 0 && deviceSide.width() < 256 && deviceSide.height() > 0 && deviceSide.height() < 256))
        return false;
    const QPointF centre = toDevice.map(point);
    // Rounding puts the copy on whole pixels. For a centre x of 100.4 and a width of 10,
    // round(95.4) gives 95, and minus the padding 94, so the oval drawn at the padding starts at
    // 95.
    const double left = std::round(centre.x() - deviceSide.width() / 2.0) - KnobPadding;
    const double top = std::round(centre.y() - deviceSide.height() / 2.0) - KnobPadding;
    if (!(std::abs(left) < 1e8 && std::abs(top) < 1e8))
        return false;
    const QTransform world = painter->worldTransform();
    // Drawing in device pixels cancels the device transform on top of the world transform; the
    // world transform is put back straight after.
    painter->setWorldTransform(toDevice.inverted() * world);
    painter->drawImage(QPoint(int(left), int(top)), knobPicture(deviceSide, color));
    painter->setWorldTransform(world);
    return true;
}

// An empty side is skipped, so a member with zero width or height adds nothing to the union.
QRectF unionOf(const QRectF &a, const QRectF &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.united(b);
}

} // namespace

std::shared_ptr<GroupField> GroupField::create()
{
    return std::make_shared<GroupField>();
}

QString GroupField::className() const
{
    return QStringLiteral("GroupField");
}

void registerGroupFieldKind()
{
    // The factory is registered under the stored class name so that saved pairs load back as
    // GroupField.
    Group::registerClass(QStringLiteral("GroupField"), [] { return std::make_shared<GroupField>(); });
}

void GroupField::addObjects(const GraphicList &list)
{
    Group::addObjects(list);
    // Newly added members are placed at once, with the title moved next to the contents.
    updateGroupField();
}

// The first member counts as the title when it is a title; otherwise the second member is taken as
// it stands. Null with no members, or with one member that is not a title.
ColorField *GroupField::titleObject() const
{
    if (objects.isEmpty())
        return nullptr;
    auto *first = dynamic_cast<ColorField *>(objects.first().get());
    if (first && first->isTitle())
        return first;
    return objects.size() > 1 ? dynamic_cast<ColorField *>(objects.at(1).get()) : nullptr;
}

ColorField *GroupField::contentsObject() const
{
    if (objects.isEmpty())
        return nullptr;
    auto *first = dynamic_cast<ColorField *>(objects.first().get());
    if (first && !first->isTitle())
        return first;
    return objects.size() > 1 ? dynamic_cast<ColorField *>(objects.at(1).get()) : nullptr;
}

bool GroupField::hasPictureMember() const
{
    for (const std::shared_ptr<ColorRect> &member : objects) {
        if (member->drawsImage())
            return true;
    }
    return false;
}

bool GroupField::showTitle() const
{
    ColorField *contents = contentsObject();
    // A contents field that draws a picture keeps the title off even while the flag is set.
    return _showTitle && !(contents && contents->drawsImage());
}

void GroupField::setShowTitle(bool flag)
{
    const bool old = _showTitle;
    // The undo closure captures the old value; undoing calls this method again, which registers
    // the opposite step.
    registerUndo([old](Group &group) { static_cast<GroupField &>(group).setShowTitle(old); });
    _showTitle = flag;
    // The hidden state follows showTitle(), not the raw flag, so it takes a picture in the
    // contents into account.
    if (ColorField *title = titleObject())
        title->setHidden(!showTitle());
    redisplay();
}

void GroupField::setCapitalizeTitle(bool flag)
{
    _capitilizeTitle = flag;
    redisplay();
}

bool GroupField::isEditable() const
{
    for (const std::shared_ptr<ColorRect> &member : objects) {
        if (member->isEditable1())
            return true;
    }
    return false;
}

void GroupField::updateGroupField()
{
    ColorField *title = titleObject();
    ColorField *contents = contentsObject();
    // Nothing is placed unless there are two distinct members.
    if (!title || !contents || title == contents)
        return;
    const QRectF titleFrame = title->frameBounds();
    const QRectF contentsFrame = contents->frameBounds();
    double titleLine = title->baselineRect().height();
    double contentsLine = contents->baselineRect().height();
    // When one line height is zero the other is used for both, so y becomes the contents' y; when
    // both are zero the same holds.
    if (contentsLine == 0)
        contentsLine = titleLine;
    if (titleLine == 0)
        titleLine = contentsLine;
    // The outlines, each inset by its member's inset, meet without gap or overlap, and the
    // first lines end level.
    const double x = contentsFrame.x() - titleFrame.width() + title->inset() + contents->inset();
    const double y = contentsFrame.y() + contentsLine - titleLine;
    title->setFrameOrig(QPointF(x, y));
}

QPointF GroupField::rotate(float degrees, const QPointF &centre)
{
    Group::rotate(degrees);
    // A given centre of exactly (0,0) counts as none, and the bounds' centre is used instead.
    const QPointF c = centre.isNull() ? bounds().center() : centre;
    for (const std::shared_ptr<ColorRect> &object : std::as_const(objects)) {
        auto *member = dynamic_cast<ColorField *>(object.get());
        if (!member)
            continue;
        // Each field member keeps its own turn and is moved only by how far its turned centre
        // travels; members that are not fields are left to Group::rotate.
        const QPointF m = turnedBounds(*member).center();
        const QPointF p = turned(m, degrees, c);
        member->setFrameOrig(member->frameBounds().topLeft() + (p - m));
    }
    // The centre is returned so that scaleByX can turn the pair back about the matching scaled
    // point.
    return c;
}

void GroupField::rotate(float degrees)
{
    rotate(degrees, QPointF());
}

void GroupField::setSelectedObject(ColorField *member, bool)
{
    ColorField *title = titleObject();
    ColorField *contents = contentsObject();
    if (!title || !contents)
        return;
    // With the title hidden, or neither member selected, only the contents gets selected;
    // otherwise the member passed is selected and the other cleared.
    if (title->isHidden() || !(title->isSelected() || contents->isSelected())) {
        contents->setSelected(true);
        title->setSelected(false);
    } else {
        title->setSelected(member == title);
        contents->setSelected(member == contents);
    }
    redisplay();
}

void GroupField::scaleByX(double sx, double sy)
{
    if (sx == 1.0 && sy == 1.0)
        return;
    ColorField *title = titleObject();
    ColorField *contents = contentsObject();
    if (!title || !contents || title == contents)
        return;
    // The intermediate turns and moves register no undo steps.
    UndoRegistrationOff off(undoManager());
    const bool wasTemplate = contents->isTemplate();
    const float a = angle();
    // The pair is turned upright first so that scaling and alignment act on upright frames.
    QPointF centre = rotate(-a, QPointF());
    const QRectF oldTitle = title->frameBounds();
    const QRectF oldContents = contents->frameBounds();
    // The members themselves are scaled only when the contents is a template; otherwise they are
    // only moved into place.
    if (wasTemplate) {
        title->scaleByX(sx, sy);
        contents->scaleByX(sx, sy);
    }
    const QRectF newTitle = title->frameBounds();
    const QRectF newContents = contents->frameBounds();
    const double insets = title->inset() + contents->inset();
    const bool hidden = title->isHidden();
    // Value 2 centres the pair on its scaled midpoint, value 1 keeps the contents' right edge at
    // its scaled place, and any other value anchors the left side. For value 2, a title at x 10
    // and contents ending at 110 with sx 2 give a middle of 120.
    switch (contents->align()) {
    case 2: {
        const double left = hidden ? oldContents.x() : oldTitle.x();
        const double middle = (left + oldContents.right()) / 2.0 * sx;
        const double width = hidden ? newContents.width() : newTitle.width() + newContents.width() - insets;
        title->setFrameOrig(QPointF(middle - width / 2.0, newTitle.y()));
        contents->setFrameOrig(QPointF(middle + width / 2.0 - newContents.width(), newContents.y()));
        break;
    }
    case 1: {
        const double right = oldContents.right() * sx;
        contents->setFrameOrig(QPointF(right - newContents.width(), newContents.y()));
        title->setFrameOrig(QPointF(right - newTitle.width() - newContents.width() + insets, newTitle.y()));
        break;
    }
    default:
        if (!hidden)
            contents->setFrameOrig(QPointF(newTitle.x() + newTitle.width() - insets, newContents.y()));
        else
            title->setFrameOrig(QPointF(newContents.x() - newTitle.width() + insets, newTitle.y()));
        break;
    }
    title->setTemplateFlag(wasTemplate);
    contents->setTemplateFlag(wasTemplate);
    // The centre is scaled like the positions, so the pair turns back about the matching point.
    centre = QPointF(centre.x() * sx, centre.y() * sy);
    rotate(a, centre);
}

float GroupField::angle() const
{
    // The stored angle is used only while the group has no members.
    return objects.isEmpty() ? _angle : objects.first()->angle();
}

void GroupField::setAngle(float degrees, const QPointF &centre)
{
    // A non-finite angle or centre changes nothing.
    if (!std::isfinite(degrees) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    // d is the change from the current angle. Each member's new angle is wrapped once: 350+20
    // gives 370, which becomes 10; exactly 360 stays 360.
    const float d = degrees - angle();
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects)) {
        float turnedAngle = member->angle() + d;
        if (turnedAngle > 360.0f)
            turnedAngle -= 360.0f;
        else if (turnedAngle < 0.0f)
            turnedAngle += 360.0f;
        member->setAngle(turnedAngle, true);
        const QPointF m = turnedBounds(*member).center();
        const QPointF p = turned(m, d, centre);
        // The frame moves by how far its turned centre travels about `centre`.
        member->setFrameBounds(member->frameBounds().translated(p - m));
    }
    _angle = degrees;
    nameAction("Change Object Angle");
    redisplay();
    updateRulers();
}

void GroupField::setAngle(float degrees)
{
    setAngle(degrees, bounds().center());
}

float GroupField::width() const
{
    ColorField *title = titleObject();
    ColorField *contents = contentsObject();
    if (!title || !contents)
        return 0.0f;
    // The two outlines meet, so each member's inset is taken off once.
    return float(title->frameBounds().width() + contents->frameBounds().width() - title->inset() - contents->inset());
}

float GroupField::height() const
{
    float tallest = 0.0f;
    for (const std::shared_ptr<ColorRect> &member : objects)
        tallest = std::max(tallest, float(member->frameBounds().height()));
    return tallest;
}

int GroupField::resizeByMovingKnob(int, const QPointF &, unsigned)
{
    // The knobs do not resize a pair; it always answers 0.
    return 0;
}

void GroupField::setOriginX(float x)
{
    // Every member moves by the same shift, so the layout of the pair is kept.
    const double shift = double(x) - bounds().x();
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
        member->setOriginX(float(member->originX() + shift));
    redisplay();
}

void GroupField::setOriginY(float y)
{
    const double shift = double(y) - bounds().y();
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
        member->setOriginY(float(member->originY() + shift));
    redisplay();
}

QRectF GroupField::bounds() const
{
    ColorField *contents = contentsObject();
    if (!contents)
        return Group::bounds();
    QRectF area = turnedBounds(*contents);
    // The raw _showTitle flag decides this, not showTitle().
    if (ColorField *title = titleObject(); _showTitle && title && title != contents)
        area = unionOf(area, turnedBounds(*title));
    const double inset = contents->inset();
    // The outline starts and ends one contents inset inside the frames on the left and right.
    return area.adjusted(inset, 0, -inset, 0);
}

QRectF GroupField::frameBounds() const
{
    ColorField *contents = contentsObject();
    if (!contents)
        return Group::frameBounds();
    const double inset = contents->inset();
    const float a = angle();
    QRectF area;
    if (a == 0.0f) {
        // Upright, every member's frame counts, a hidden title included.
        for (const std::shared_ptr<ColorRect> &member : objects)
            area = unionOf(area, member->frameBounds());
        return area.adjusted(inset, 0, -inset, 0);
    }
    // The members as they lie with the pair turned upright about the centre of its bounds.
    // Each member's turned bounds are found once, for that centre and for the member's own
    // place: the rulers ask every pair of a turned selection at every step of a drag.
    ColorField *title = titleObject();
    // Two entries inline hold a pair without a heap allocation.
    QVarLengthArray<QRectF, 2> turnedFrames;
    QRectF contentsFrame;
    QRectF titleFrame;
    for (const std::shared_ptr<ColorRect> &member : objects) {
        turnedFrames.append(turnedBounds(*member));
        if (member.get() == contents)
            contentsFrame = turnedFrames.last();
        else if (member.get() == title)
            titleFrame = turnedFrames.last();
    }
    const QRectF pair = _showTitle && title && title != contents ? unionOf(contentsFrame, titleFrame) : contentsFrame;
    // As bounds() has it; the inset it takes off both sides leaves the centre where it is.
    const QPointF c = pair.center();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        QRectF frame = objects.at(i)->frameBounds();
        const QPointF m = turnedFrames.at(i).center();
        // Each frame moves by how far its centre travels when turned back by −a about the pair's
        // centre.
        frame.translate(turned(m, -a, c) - m);
        area = unionOf(area, frame);
    }
    return area.adjusted(inset, 0, -inset, 0);
}

QRectF GroupField::frameBoundsRotated() const
{
    const QRectF frame = frameBounds();
    const float a = angle();
    if (a == 0.0f)
        return frame;
    // The bounding box of the frame turned about its own centre.
    return KnobResize::turnAbout(frame.center(), double(a)).mapRect(frame);
}

QPointF GroupField::rotateKnobPoint(double side) const
{
    ColorField *contents = contentsObject();
    if (!contents)
        return {};
    const QRectF r = contents->frameBounds();
    // The knob sits half a side beyond the bottom-right corner of the contents' outline, and turns
    // with the contents about its centre.
    const QPointF knob(r.right() + side / 2.0 - contents->inset(), r.bottom() + side / 2.0);
    return turned(knob, contents->angle(), r.center());
}

int GroupField::knobUnderPoint(const QPointF &point) const
{
    const double zoom = getZoom() > 0 ? getZoom() : 1.0;
    const double side = double(handleWidth()) / zoom;
    const double half = double(handleHalfWidth()) / zoom;
    // The square is centred on the origin here; rotateKnobUnderPoint moves it onto the knob.
    return rotateKnobUnderPoint(QRectF(-half, -half, side, side), point);
}

int GroupField::rotateKnobUnderPoint(const QRectF &knobRect, const QPointF &point) const
{
    // A group of fewer than two members has no knob; a hit answers 11 and a miss 0.
    if (objects.size() < 2)
        return 0;
    const double zoom = getZoom() > 0 ? getZoom() : 1.0;
    const double side = double(handleWidth()) / zoom;
    // The hit square lies on the drawn knob.
    QRectF square = knobRect;
    square.moveCenter(rotateKnobPoint(side));
    return square.contains(point) ? 11 : 0;
}

void GroupField::drawSelect(QPainter *painter)
{
    // Nothing is drawn while the view prints.
    if (!painter || (rectsView && rectsView->isPrinting()))
        return;
    for (const std::shared_ptr<ColorRect> &member : std::as_const(objects))
        member->drawSelect(painter, QRectF());
    // A pair with a picture member shows no rotation knob.
    if (!hasPictureMember()) {
        const double zoom = getZoom() > 0 ? getZoom() : 1.0;
        drawRotateHandle(rotateKnobPoint(double(handleWidth()) / zoom), painter);
    }
}

void GroupField::drawRotateHandle(const QPointF &point, QPainter *painter) const
{
    if (!painter || isEditable())
        return;
    const double zoom = getZoom() > 0 ? getZoom() : 1.0;
    const double side = double(handleWidth()) / zoom;
    // Without a GUI application there is no palette, so a fixed colour is used.
    const QColor knob = QGuiApplication::instance() ? QGuiApplication::palette().color(QPalette::Highlight)
                                                    : QColor(48, 140, 198);
    if (copyKnob(painter, point, side, knob))
        return;
    // Used when copyKnob declines: a smoothed oval filled in place.
    QRectF square(0, 0, side, side);
    square.moveCenter(point);
    QPainterPath oval;
    oval.addEllipse(square);
    painter->fillPath(oval, knob);
}

QVariantMap GroupField::propertyListRepresentation(const GraphicList &graphics, const Places *places) const
{
    QVariantMap dict = Group::propertyListRepresentation(graphics, places);
    // Stored as the strings that readFlag reads back.
    dict.insert(ShowTitleKey, _showTitle ? QStringLiteral("YES") : QStringLiteral("NO"));
    dict.insert(CapitalizeTitleKey, _capitilizeTitle ? QStringLiteral("YES") : QStringLiteral("NO"));
    return dict;
}

bool GroupField::loadPropertyListRepresentation(const QVariantMap &dict, const GraphicList &graphics)
{
    if (!Group::loadPropertyListRepresentation(dict, graphics))
        return false;
    // A pair is two merge fields; anything else stored under this kind is not one.
    if (objects.size() != 2 || !titleObject() || !contentsObject() || titleObject() == contentsObject())
        return false;
    if (dict.contains(ShowTitleKey)) {
        _showTitle = readFlag(dict.value(ShowTitleKey));
        // The title's hidden state follows the stored flag directly here, without looking at a
        // picture in the contents.
        titleObject()->setHidden(!_showTitle);
    }
    if (dict.contains(CapitalizeTitleKey))
        _capitilizeTitle = readFlag(dict.value(CapitalizeTitleKey));
    return true;
}

} // namespace quillmark
