/*
 * Implements the base design object's construction, copying, last-used-style intake and its
 * undoable geometry and style setters. Every incoming value first passes a bounding helper
 * (boundedValue, boundedDegrees, boundedFrame, boundedLineWidth), so non-finite input is dropped
 * and oversized input is clamped before anything is stored. A setter captures the old value and
 * hands registerUndo an inverse that calls the same setter, so undo and redo alternate through one
 * method; the style setters share that order through changeStyle. The canvas set by setMainView is
 * the only route to the undo manager, redraws, rulers and action names, and each of these does
 * nothing without it.
 */
#include "objects/ColorRect.h"

#include <QMutex>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "foundation/Language.h"
#include "objects/CanvasServices.h"
#include "objects/KnobResize.h"
#include "objects/ObjectInfo.h"
#include "objects/TextContainer.h"
#include "objects/TextFlow.h"
#include "objects/specImage.h"
#include "platform/UndoManager.h"

namespace quillmark {

// One process-wide flag that every object reads, not a per-object setting.
bool ColorRect::templateMode = false;

// NaN and ±infinity give no value rather than a clamped one, so callers can ignore them; for
// example, boundedValue(2e6, -1e6, 1e6) gives 1e6.
std::optional<double> ColorRect::boundedValue(double value, double low, double high)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, low, high);
}

std::optional<double> ColorRect::boundedDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return std::nullopt;
    // Only angles beyond the limit are reduced, and fmod keeps the sign: 1,000,090 becomes 10 and
    // -1,000,090 becomes -10, while 720 stays 720.
    return std::abs(degrees) > maxDegrees ? std::fmod(degrees, 360.0) : degrees;
}

std::optional<QRectF> ColorRect::boundedFrame(const QRectF &rect)
{
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return std::nullopt;
    // normalized moves the origin to turn a negative size positive, so (10, 10, -4, 5) becomes (6,
    // 10, 4, 5) before clamping.
    const QRectF r = rect.normalized();
    // The origin is clamped on both sides, but the size is only capped above because normalized
    // sizes are non-negative; a right edge can therefore reach 2 × maxCoordinate.
    const double x = std::clamp(r.x(), -maxCoordinate, maxCoordinate);
    const double y = std::clamp(r.y(), -maxCoordinate, maxCoordinate);
    return QRectF(x, y, std::min(r.width(), maxCoordinate), std::min(r.height(), maxCoordinate));
}

ColorRect::ColorRect()
    : ColorRect(QRectF())
{
}

// Colours that have no in-class default are set here: light grey fill at half alpha, black stroke,
// red second gradient colour, half-alpha black shadow and a fully transparent white tint.
ColorRect::ColorRect(const QRectF &frame)
    : _frameBounds(frame)
    , _color_fill(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.5f))
    , _color_stroke(Qt::black)
    , _fillColor2(Qt::red)
    , _shadowColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f))
    , _tintColor(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.0f))
{
}

const std::shared_ptr<QTextDocument> &ColorRect::sharedTextStorage() const
{
    // _text is mutable, so even a const caller creates the document on first request; boxes of a
    // linked chain hold the same shared_ptr.
    if (!_text) {
        _text = std::make_shared<QTextDocument>();
        // Typing and text changes are undone through the canvas's shared undo manager, not
        // through a stack of the document's own.
        _text->setUndoRedoEnabled(false);
    }
    return _text;
}

bool ColorRect::hasText() const
{
    // Creates no document, unlike textStorage(); an object with no document counts as empty.
    return _text && !_text->isEmpty();
}

bool ColorRect::hasTextToDraw() const
{
    // The flow always reads the box's own document.
    return _textFlow ? !_textFlow->isEmpty() : hasText();
}

ColorRect::~ColorRect()
{
    // Forgets any text layout left aside for this object before the rest of it goes.
    dropTextAside();
    // A disposed box leaves its chain, so the other boxes never reach it again.
    if (_textFlow && _container)
        _textFlow->removeContainer(_container.get());
}

std::shared_ptr<ColorRect> ColorRect::create(const QRectF &frame)
{
    // Registering undo needs the object owned by a shared_ptr, and this returns one.
    return makeFreedInTurn<ColorRect>(frame);
}

QString ColorRect::className() const
{
    // Each kind answers its own name; setPowerText compares against this exact string to accept
    // only the plain rectangle.
    return QStringLiteral("ColorRect");
}

std::shared_ptr<ColorRect> ColorRect::newInstance() const
{
    return makeFreedInTurn<ColorRect>();
}

std::shared_ptr<ColorRect> ColorRect::copy() const
{
    // The kind comes from the virtual newInstance and the values from the virtual copyValues, so a
    // kind overrides only those two.
    std::shared_ptr<ColorRect> target = newInstance();
    copyValues(*target);
    return target;
}

void ColorRect::copyValues(ColorRect &target) const
{
    // The stroke width is limited by the target's frame, so the frame must be there first.
    target.setFrameBounds(_frameBounds);
    // Shaped-text mode may switch the fill on and change the fill colour; taking it before
    // the fill lets the fill setters below restore what this object shows.
    target.setPowerText(_powertext);
    target.setStrokeColor(_color_stroke);
    target.setFillColor(_color_fill);
    target.setStrokeLineWidth(_lineWidth);
    // A width taken from the last-used style may exceed the frame's limit; the copy shows
    // the same stroke as its original.
    target._lineWidth = _lineWidth;
    target.setDrawsFill(_fill);
    target.setDrawsStroke(_stroke);
    target.setDrawsShadow(_shadow);
    target.setXImageOffset(_ximg_offset);
    target.setYImageOffset(_yimg_offset);
    target.setXImageScale(_ximg_scale);
    target.setYImageScale(_yimg_scale);
    // With undo false the angle change registers nothing and names no action, even when the target
    // already has a canvas.
    target.setAngle(_angle, false);
    target.setEdit(_isedit);
    target.setResizable(_isresizable);
    target.setScaleWithBox(_isscalewithbox);
    target.setDrawsImage(_drawsimg);
    target.setPageName(_pageName);
    target.setTextWrap(_textWrap);
    target.setImageOpacity(img_opacity);
    // The image object itself is copied, not loaded again from its file: an image without
    // a file, or one changed by a filter, mask or tint, must survive the copy.
    target.image_path = image_path;
    // Runs after image_path is set, so the target holds both the path and its own equal image
    // object.
    copyImageTo(target);
    target.setObjectLayer(_mlayer);
    target.setRunaroundState(_textRunaroundState);
    target.setRunaroundMode(_textRunaroundMode);
    target.setFillType(_fillType);
    target.setFillColor2(_fillColor2);
    target.setFillAngle(_fillAngle);
    target.setShadowDistance(_shadowDistance);
    target.setShadowColor(_shadowColor);
    target.setShadowAngle(_shadowAngle);
    target.setShadowBlur(_shadowBlur);
    target.setLinePattern(_linePattern);
    target.setFixRatio(_fixRatio);
    target.setTintImage(_tint);
    target.setTintImageColor(_tintColor);
    target.setImageTile(img_tile);
    target.setFlipHor(_flipH);
    target.setFlipVert(_flipV);
    // powerType() removes the +1 storage offset and setPowerType adds it back, so a stored 1 reads
    // as 0 and is stored again as 1.
    target.setPowerType(powerType());
    // Last, so that no frame change made by taking the image or the style above survives.
    target.setFrameBounds(_frameBounds);
}

void ColorRect::syncronizeWith(const ColorRect *)
{
    // Only keys present in the map change fields; every other field keeps its value.
    const QVariantMap &style = ObjectInfo::changedValues();
    // Returns a pointer into the map, or null for a missing key; it stays valid while the map
    // reference does.
    auto take = [&style](const QString &key) -> const QVariant * {
        auto it = style.constFind(key);
        return it == style.constEnd() ? nullptr : &it.value();
    };
    // A variant that does not hold a valid colour leaves the field untouched.
    auto colorOf = [](const QVariant &value, QColor &field) {
        const QColor color = value.value<QColor>();
        if (color.isValid())
            field = color;
    };
    if (const QVariant *v = take(ObjectInfo::borderKey))
        _stroke = v->toInt() != 0;
    if (const QVariant *v = take(ObjectInfo::fillKey))
        _fill = v->toInt() != 0;
    if (const QVariant *v = take(ObjectInfo::shadowKey))
        _shadow = v->toInt() != 0;
    // The style may have been chosen for another object or with nothing selected: each
    // value is held to what this object's setter would take.
    if (const QVariant *v = take(ObjectInfo::lineWidthKey))
        if (const auto width = boundedLineWidth(v->toFloat()))
            _lineWidth = *width;
    if (const QVariant *v = take(ObjectInfo::lineColorKey))
        colorOf(*v, _color_stroke);
    if (const QVariant *v = take(ObjectInfo::linePatternKey))
        _linePattern = v->toInt();
    if (const QVariant *v = take(ObjectInfo::fillTypeKey))
        _fillType = v->toInt();
    if (const QVariant *v = take(ObjectInfo::fillColor1Key))
        colorOf(*v, _color_fill);
    if (const QVariant *v = take(ObjectInfo::fillColor2Key))
        colorOf(*v, _fillColor2);
    if (const QVariant *v = take(ObjectInfo::fillAngleKey))
        if (const auto degrees = boundedDegrees(v->toDouble()))
            _fillAngle = *degrees;
    if (const QVariant *v = take(ObjectInfo::shadowDistanceKey))
        if (const auto distance = boundedValue(v->toDouble(), -maxShadowDistance, maxShadowDistance))
            _shadowDistance = *distance;
    if (const QVariant *v = take(ObjectInfo::shadowColorKey))
        colorOf(*v, _shadowColor);
    if (const QVariant *v = take(ObjectInfo::shadowAngleKey))
        if (const auto degrees = boundedDegrees(v->toDouble()))
            _shadowAngle = *degrees;
    if (const QVariant *v = take(ObjectInfo::shadowBlurKey))
        _shadowBlur = std::clamp(v->toInt(), 0, maxShadowBlur);
}

// ---- the canvas ----

void ColorRect::setMainView(CanvasServices *canvas)
{
    _mainView = canvas;
    // The image's own undoable commands reach the same canvas.
    if (_image)
        _image->setController(canvas);
}

UndoManager *ColorRect::undoManager() const
{
    // Each undo helper below goes through this, so an object with no canvas records nothing.
    return _mainView ? _mainView->undoManager() : nullptr;
}

double ColorRect::getZoom() const
{
    // Reports the raw coefficient; a missing canvas reads as zoom 1.
    return _mainView ? _mainView->getZoomCoeff() : 1.0;
}

void ColorRect::registerUndo(std::function<void(ColorRect &)> inverse)
{
    // A drag step turns or moves thousands of objects with registration off: nothing is
    // kept, so nothing is wrapped.
    UndoManager *manager = undoManager();
    if (!manager || !manager->isUndoRegistrationEnabled())
        return;
    // Locking fails for an object not owned by a shared_ptr, for example one built on the stack,
    // and nothing is registered then.
    std::shared_ptr<ColorRect> self = weak_from_this().lock();
    if (!self)
        return;
    // The closure keeps a strong reference, so the object lives as long as its undo record does.
    manager->registerUndo([self, inverse = std::move(inverse)]() { inverse(*self); });
}

void ColorRect::setActionName(const QString &name)
{
    if (UndoManager *manager = undoManager())
        manager->setActionName(name);
}

void ColorRect::nameAction(const char *key)
{
    UndoManager *manager = undoManager();
    // The translated name is looked up only when a step will carry it, which skips the lookup
    // during drags that turn registration off.
    if (manager && manager->isUndoRegistrationEnabled())
        manager->setActionName(Language::stringForKey(QString::fromLatin1(key)));
}

void ColorRect::invalidate()
{
    if (_mainView)
        _mainView->invalidateGraphic(this);
}

void ColorRect::updateRulers()
{
    if (_mainView)
        _mainView->updateRulers();
}

// ---- page, layer and plain state ----

QString ColorRect::sharedPageName(const QString &name)
{
    // A design's objects name a few pages between them, but each read from a file holds a
    // copy of its own: comparing thousands of copies at every repaint read them all.
    // Objects are made on several threads.
    static QMutex guard;
    static QSet<QString> names;
    // After 256 distinct names, new names are handed back as given and are not pooled, which keeps
    // the set from growing without bound.
    constexpr qsizetype MostNames = 256;
    QMutexLocker lock(&guard);
    // Returning the stored QString hands out its implicitly shared data, so every equal name
    // shares one buffer.
    if (const auto found = names.constFind(name); found != names.constEnd())
        return *found;
    if (names.size() < MostNames)
        names.insert(name);
    return name;
}

void ColorRect::setPageName(const QString &name)
{
    // For example, "Horizontal" is stored as "HorizontalFront", while any other name is pooled
    // unchanged.
    if (name == QLatin1String("Horizontal") || name == QLatin1String("Vertical"))
        _pageName = sharedPageName(name + QLatin1String("Front"));
    else
        _pageName = sharedPageName(name);
}

bool ColorRect::isOnPageNamed(const QString &name) const
{
    return _pageName == name;
}

void ColorRect::setBack(bool flag)
{
    // Only the layer changes; the background mark in _isback is untouched.
    setObjectLayer(flag ? 0 : 1);
}

void ColorRect::setClip(const BezierPath *path)
{
    // Keeps its own copy of the path, so the caller's path may go away afterwards.
    if (path)
        clip = *path;
    else
        clip.reset();
}

void ColorRect::setPowerText(bool flag)
{
    // The merge field has its own shaped-text operation; the other kinds take none.
    if (className() != QLatin1String("ColorRect"))
        return;
    _powertext = flag;
    // Turning the mode on forces the fill on; turning it off leaves the fill as it is.
    if (flag && !_fill) {
        _fill = true;
        // Shaped text is painted with the fill colour, so an invisible one would hide it.
        if (!_color_fill.isValid() || _color_fill.alphaF() == 0.0f)
            setFillColor(QColor(Qt::gray));
    }
}

void ColorRect::setAnchor(int value)
{
    const int old = _anchor;
    // Unlike the runaround setters, this names no action and does not redraw.
    registerUndo([old](ColorRect &object) { object.setAnchor(old); });
    _anchor = value;
}

void ColorRect::setRunaroundState(int state)
{
    const int old = _textRunaroundState;
    registerUndo([old](ColorRect &object) { object.setRunaroundState(old); });
    _textRunaroundState = state;
    // The canvas hears only of a real change, so setting the same state again causes no runaround
    // work.
    if (_mainView && old != state)
        _mainView->runaroundChanged();
    nameAction("Text Runaround");
}

void ColorRect::setRunaroundMode(int mode)
{
    const int old = _textRunaroundMode;
    registerUndo([old](ColorRect &object) { object.setRunaroundMode(old); });
    _textRunaroundMode = mode;
    nameAction("Text Runaround");
}

// ---- geometry ----

QRectF ColorRect::frameBoundsRotated() const
{
    // An angle of exactly 0 returns the frame itself, without building a transform.
    if (_angle == 0.0f)
        return _frameBounds;
    // For example, a 100 × 20 frame at 90° gives 20 × 100 bounds around the same centre.
    return KnobResize::mappedCornersBounds(_frameBounds, KnobResize::turnAbout(_frameBounds.center(), double(_angle)));
}

void ColorRect::setFrameBounds(const QRectF &given)
{
    // A frame with any non-finite part is ignored entirely.
    const std::optional<QRectF> bounded = boundedFrame(given);
    if (!bounded)
        return;
    const QRectF rect = *bounded;
    const QRectF old = _frameBounds;
    // QRectF's own comparison is fuzzy; only an exactly equal rectangle is no change.
    const bool originChanged = rect.x() != old.x() || rect.y() != old.y();
    const bool sizeChanged = rect.width() != old.width() || rect.height() != old.height();
    // An unchanged frame registers nothing and keeps the template flag.
    if (!originChanged && !sizeChanged)
        return;
    // The inverse calls setFrameBounds itself, so an undo registers the matching redo.
    registerUndo([old](ColorRect &object) { object.setFrameBounds(old); });
    _frameBounds = rect;
    UndoManager *manager = undoManager();
    if (manager && manager->isUndoRegistrationEnabled()) {
        // Dragging only the right edge keeps the origin, so the step is named "Change Object
        // Size"; moving and resizing together gives "Change Object Bounds".
        if (originChanged && sizeChanged)
            nameAction("Change Object Bounds");
        else if (originChanged)
            nameAction("Change Object Origin");
        else
            nameAction("Change Object Size");
    }
    // Any real change, including one made by undo, clears the template flag.
    _isTemplate = false;
}

void ColorRect::setOriginX(float given)
{
    const std::optional<double> bounded = boundedValue(given, -maxCoordinate, maxCoordinate);
    if (!bounded)
        return;
    const float x = float(*bounded);
    const float old = originX();
    registerUndo([old](ColorRect &object) { object.setOriginX(old); });
    // moveLeft shifts the frame and keeps its width, whereas setLeft would stretch it.
    _frameBounds.moveLeft(x);
    invalidate();
    updateRulers();
    nameAction("Set Object Origin");
}

void ColorRect::setOriginY(float given)
{
    const std::optional<double> bounded = boundedValue(given, -maxCoordinate, maxCoordinate);
    if (!bounded)
        return;
    const float y = float(*bounded);
    const float old = originY();
    registerUndo([old](ColorRect &object) { object.setOriginY(old); });
    _frameBounds.moveTop(y);
    invalidate();
    updateRulers();
    nameAction("Set Object Origin");
}

void ColorRect::setWidth(float given)
{
    // Sizes are clamped to [0, maxCoordinate], so a negative width stores 0.
    const std::optional<double> bounded = boundedValue(given, 0.0, maxCoordinate);
    if (!bounded)
        return;
    const float newWidth = float(*bounded);
    const float old = width();
    registerUndo([old](ColorRect &object) { object.setWidth(old); });
    // A zero width has no ratio to keep.
    if (fixRatio() && _frameBounds.width() != 0.0)
        _frameBounds.setHeight(
            std::min(maxCoordinate, _frameBounds.height() * newWidth / _frameBounds.width()));
    // The width is stored after the height is worked out, because the ratio reads the old width.
    _frameBounds.setWidth(newWidth);
    invalidate();
    updateRulers();
    nameAction("Change Object Width");
}

void ColorRect::setHeight(float given)
{
    const std::optional<double> bounded = boundedValue(given, 0.0, maxCoordinate);
    if (!bounded)
        return;
    const float newHeight = float(*bounded);
    const float old = height();
    registerUndo([old](ColorRect &object) { object.setHeight(old); });
    // The ratio is taken from the height before it changes; a zero height has none.
    if (fixRatio() && _frameBounds.height() != 0.0)
        _frameBounds.setWidth(
            std::min(maxCoordinate, _frameBounds.width() * newHeight / _frameBounds.height()));
    _frameBounds.setHeight(newHeight);
    invalidate();
    updateRulers();
    nameAction("Change Object Height");
}

void ColorRect::setAngle(float given, bool undo)
{
    const std::optional<double> bounded = boundedDegrees(given);
    if (!bounded)
        return;
    const float newAngle = float(*bounded);
    // copyValues passes false, so copying an angle leaves no undo step.
    if (undo) {
        const float old = _angle;
        registerUndo([old](ColorRect &object) { object.setAngle(old, true); });
        nameAction("Change Object Angle");
    }
    if (_mainView) {
        // The area at the old angle must be redrawn as well as the new one.
        invalidate();
        updateRulers();
    }
    // Only exactly 360 is folded to 0; values such as 720 or -90 are kept as given.
    _angle = newAngle == 360.0f ? 0.0f : newAngle;
}

void ColorRect::scaleByX(double sx, double sy)
{
    // Zero, negative and non-finite factors leave the object unchanged.
    if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0))
        return;
    QRectF r = _frameBounds;
    // A factor of exactly 1 leaves that axis untouched, with no floating-point drift.
    if (sx != 1.0) {
        r.moveLeft(r.x() * sx);
        r.setWidth(r.width() * sx);
    }
    if (sy != 1.0) {
        r.moveTop(r.y() * sy);
        r.setHeight(r.height() * sy);
    }
    // The stroke follows the vertical factor only: sy = 2 turns 1.5 pt into 3 pt. It is capped at
    // maxCoordinate, not at getMaxLineWidth().
    _lineWidth = float(std::min(double(_lineWidth) * sy, maxCoordinate));
    // setFrameBounds clears the template flag, so the flag is put back afterwards and a rescale
    // does not count as an edit.
    const bool wasTemplate = _isTemplate;
    setFrameBounds(r);
    _isTemplate = wasTemplate;

    // Font sizes follow the horizontal factor only, so a change of sy alone never touches the
    // text.
    if (sx == 1.0 || !hasText())
        return;
    // Fragments with no explicit point size scale from the document default: with a 12 pt default
    // and sx = 1.5, such a fragment is given 18 pt.
    const qreal defaultSize = _text->defaultFont().pointSizeF();
    for (QTextBlock block = _text->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const qreal size = format.hasProperty(QTextFormat::FontPointSize)
                                   ? format.fontPointSize()
                                   : defaultSize;
            // Sizes of zero or less are skipped; QFont reports -1 when a font is sized in pixels.
            if (size <= 0)
                continue;
            // The document keeps no undo stack of its own (see sharedTextStorage), so these merges
            // add no document-level undo steps.
            QTextCursor cursor(_text.get());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat scaled;
            scaled.setFontPointSize(size * sx);
            // Merging sets only the point size and keeps the fragment's other attributes.
            cursor.mergeCharFormat(scaled);
        }
    }
}

// ---- style ----

void ColorRect::setFillColor(const QColor &color)
{
    // The setter itself becomes the inverse with the old colour, so each undo registers the redo
    // through this same method.
    changeStyle(_color_fill, color, &ColorRect::setFillColor,
                Language::stringForKey("Fill Color Change"), Redraw::Object);
}

void ColorRect::setStrokeColor(const QColor &color)
{
    changeStyle(_color_stroke, color, &ColorRect::setStrokeColor,
                Language::stringForKey("Stroke Color Change"), Redraw::Object);
}

void ColorRect::setScaleWithBox(bool flag)
{
    changeStyle(_isscalewithbox, flag, &ColorRect::setScaleWithBox,
                Language::stringForKey("Scale with Box Change"), Redraw::Object);
}

void ColorRect::setDrawsFill(bool flag)
{
    changeStyle(_fill, flag, &ColorRect::setDrawsFill,
                Language::stringForKey("Draw Object Fill"), Redraw::Object);
}

void ColorRect::setDrawsStroke(bool flag)
{
    changeStyle(_stroke, flag, &ColorRect::setDrawsStroke,
                Language::stringForKey("Draw Object Stroke"), Redraw::Object);
}

void ColorRect::setDrawsShadow(bool flag)
{
    // Switched off, the shadow no longer counts in the drawing bounds: its area is redrawn
    // while it still does.
    if (drawsShadow() && !flag)
        invalidate();
    changeStyle(_shadow, flag, &ColorRect::setDrawsShadow,
                Language::stringForKey("Draw Object Shadow"), Redraw::Object);
}

void ColorRect::setDrawsImage(bool flag)
{
    changeStyle(_drawsimg, flag, &ColorRect::setDrawsImage,
                Language::stringForKey("Draw Object Image"), Redraw::Object);
}

float ColorRect::getMaxLineWidth() const
{
    // Half the shorter side: a 30 × 10 frame allows at most 5 pt.
    return float(std::min(_frameBounds.width(), _frameBounds.height()) / 2.0);
}

std::optional<float> ColorRect::boundedLineWidth(float lineWidth) const
{
    if (std::isnan(lineWidth))
        return std::nullopt;
    // max with 0 guards a negative limit, and only NaN is rejected, so +infinity clamps to the
    // limit.
    return std::clamp(lineWidth, 0.0f, std::max(0.0f, getMaxLineWidth()));
}

void ColorRect::setStrokeLineWidth(float lineWidth)
{
    const std::optional<float> limited = boundedLineWidth(lineWidth);
    // An equal width returns early, so no undo step or action name is recorded.
    if (!limited || *limited == _lineWidth)
        return;
    changeStyle(_lineWidth, *limited, &ColorRect::setStrokeLineWidth,
                Language::stringForKey("Stroke Width"), Redraw::Object);
}

void ColorRect::setFillType(int type)
{
    changeStyle(_fillType, type, &ColorRect::setFillType,
                Language::stringForKey("Change Fill Type"), Redraw::None);
}

void ColorRect::setFillColor2(const QColor &color)
{
    changeStyle(_fillColor2, color, &ColorRect::setFillColor2,
                Language::stringForKey("Change Gradient Color"), Redraw::None);
}

void ColorRect::setFillAngle(double given)
{
    const std::optional<double> degrees = boundedDegrees(given);
    if (!degrees)
        return;
    changeStyle(_fillAngle, *degrees, &ColorRect::setFillAngle,
                Language::stringForKey("Change Gradient Angle"), Redraw::None);
}

void ColorRect::setShadowDistance(double given)
{
    const std::optional<double> distance = boundedValue(given, -maxShadowDistance, maxShadowDistance);
    if (!distance)
        return;
    // The caller redraws the new area; the old one, which may reach further, is redrawn here.
    if (drawsShadow())
        invalidate();
    changeStyle(_shadowDistance, *distance, &ColorRect::setShadowDistance,
                Language::stringForKey("Change Shadow Distance"), Redraw::None);
}

void ColorRect::setShadowColor(const QColor &color)
{
    changeStyle(_shadowColor, color, &ColorRect::setShadowColor,
                Language::stringForKey("Change Shadow Color"), Redraw::None);
}

void ColorRect::setShadowAngle(double given)
{
    const std::optional<double> degrees = boundedDegrees(given);
    if (!degrees)
        return;
    // The old shadow area is invalidated before the angle changes, while drawsShadow still covers
    // it.
    if (drawsShadow())
        invalidate();
    changeStyle(_shadowAngle, *degrees, &ColorRect::setShadowAngle,
                Language::stringForKey("Change Shadow Angle"), Redraw::None);
}

void ColorRect::setShadowBlur(int given)
{
    if (drawsShadow())
        invalidate();
    // The value is clamped before storing, so the inverse always holds an in-range old blur; 250
    // is stored as 100.
    changeStyle(_shadowBlur, std::clamp(given, 0, maxShadowBlur), &ColorRect::setShadowBlur,
                Language::stringForKey("Change Shadow Blur"), Redraw::None);
}

void ColorRect::setLinePattern(int pattern)
{
    changeStyle(_linePattern, pattern, &ColorRect::setLinePattern,
                Language::stringForKey("Change Line Pattern"), Redraw::None);
}

void ColorRect::setFixRatio(bool flag)
{
    // TemplateFlag::Keep: toggling the ratio lock is the one style change here that keeps the
    // template flag.
    changeStyle(_fixRatio, flag, &ColorRect::setFixRatio,
                Language::stringForKey("Change Fix Ratio"), Redraw::None, TemplateFlag::Keep);
}

void ColorRect::setTintImage(bool flag)
{
    changeStyle(_tint, flag, &ColorRect::setTintImage,
                Language::stringForKey("Change Image Tint"), Redraw::None);
    // Passes the new flag on to the image object after the undo step has been recorded.
    passTintToImage();
}

void ColorRect::setTintImageColor(const QColor &color)
{
    changeStyle(_tintColor, color, &ColorRect::setTintImageColor,
                Language::stringForKey("Change Image Tint Color"), Redraw::None);
    passTintColorToImage();
}

void ColorRect::setFlipHor(bool flag)
{
    changeStyle(_flipH, flag, &ColorRect::setFlipHor,
                Language::stringForKey("Flip Horizontaly"), Redraw::None);
}

void ColorRect::setFlipVert(bool flag)
{
    changeStyle(_flipV, flag, &ColorRect::setFlipVert,
                Language::stringForKey("Flip Vertically"), Redraw::None);
}

void ColorRect::setImageTile(float tile)
{
    // Every copy is drawn when the image is prepared: a count without bound would never end.
    const float count = tile > 0.0f ? std::min(tile, maxImageTile) : 1.0f;
    changeStyle(img_tile, count, &ColorRect::setImageTile,
                Language::stringForKey("Change Image Tile"), Redraw::None);
    passTileToImage();
}

} // namespace quillmark
