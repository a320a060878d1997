// Tools, object creation, selection tracking and groups, driven by synthetic mouse events.
#include <QApplication>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

#include "canvas/CanvasTestSupport.h"
#include "objects/Group.h"
#include "objects/ObjectFactory.h"

using namespace quillmark;

namespace {

// Each test starts from fresh defaults, registered object kinds, a new canvas fixture whose view
// is 800 by 600, and an empty undo stack, so the undo checks see only what the test itself
// records.
class ToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Defaults are reset and object kinds registered before the fixture is built, so the new
        // view is created with them already in place.
        canvastest::freshDefaults(QStringLiteral("tools"));
        registerObjectKinds();
        fixture = std::make_unique<canvastest::CanvasFixture>();
        view()->resize(800, 600);
        // Building the fixture may record undo actions; clearing them here keeps canUndo false
        // until the test acts.
        view()->undoManager()->removeAllActions();
    }

    RectsView *view() { return fixture->view.get(); }
    UndoManager *undo() { return view()->undoManager(); }

    // Test points are page coordinates: they go through pageToWidget to get widget-local
    // positions, and mapToGlobal gives the matching global point. The left button is the acting
    // button for every event type, but it is held only on press and move, not on release, as in a
    // real click. sendEvent delivers the event synchronously, so the view has handled it before
    // send returns.
    void send(QEvent::Type type, const QPointF &page, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local = view()->pageToWidget().map(page);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, view()->mapToGlobal(local), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(view(), &event);
    }
    void press(const QPointF &p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonPress, p, m); }
    void drag(const QPointF &p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseMove, p, m); }
    void release(const QPointF &p, Qt::KeyboardModifiers m = Qt::NoModifier) { send(QEvent::MouseButtonRelease, p, m); }
    // Sends a press, one move to the midpoint, a move to the end and a release, then closes the
    // event group so the whole gesture is one undo step; for example, (10,10) to (60,40) moves
    // through (35,25).
    void dragFromTo(const QPointF &a, const QPointF &b, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        press(a, m);
        drag((a + b) / 2.0, m);
        drag(b, m);
        release(b, m);
        undo()->closeEventGroup();
    }

    // Owns the view under test and is rebuilt in SetUp for every test.
    std::unique_ptr<canvastest::CanvasFixture> fixture;
};

// For both the rectangle and the line tool, a press and release at the same point must add no
// object and leave nothing to undo; the tool number is printed if a check fails.
TEST_F(ToolsTest, ClickWithoutDragCreatesNothingAndNoUndoStep)
{
    for (int tool : {RectsView::RectTool, RectsView::LineTool}) {
        view()->setupCurrObjectTool(tool);
        press(QPointF(20, 20));
        release(QPointF(20, 20));
        // Closing the group first makes canUndo reflect everything the click recorded.
        undo()->closeEventGroup();
        EXPECT_TRUE(view()->getRects().isEmpty()) << tool;
        EXPECT_FALSE(undo()->canUndo()) << tool;
    }
}

TEST_F(ToolsTest, DrawingCreatesOneUndoStepAndReturnsToSelect)
{
    view()->setupCurrObjectTool(RectsView::RectTool);
    dragFromTo(QPointF(10, 10), QPointF(60, 40));
    ASSERT_EQ(view()->getRects().size(), 1);
    // The frame runs from the press corner to the release corner: (10,10) to (60,40) gives width
    // 50 and height 30.
    EXPECT_EQ(view()->getRects().first()->frameBounds(), QRectF(10, 10, 50, 30));
    EXPECT_EQ(view()->getCurrToolClass(), RectsView::SelectTool);
    EXPECT_TRUE(view()->isChanged());
    // One undo removes the object and leaves the stack empty, so the drag recorded exactly one
    // step.
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Create Object"));
    undo()->undo();
    EXPECT_TRUE(view()->getRects().isEmpty());
    EXPECT_FALSE(undo()->canUndo());
}

// Holding Control through the drag keeps the rectangle tool active instead of going back to
// Select, so a second drag makes a second object.
TEST_F(ToolsTest, CommandKeepsTheTool)
{
    view()->setupCurrObjectTool(RectsView::RectTool);
    dragFromTo(QPointF(10, 10), QPointF(60, 40), Qt::ControlModifier);
    EXPECT_EQ(view()->getCurrToolClass(), RectsView::RectTool);
    dragFromTo(QPointF(70, 10), QPointF(90, 40), Qt::ControlModifier);
    EXPECT_EQ(view()->getRects().size(), 2);
}

// A click with the text tool alone makes a box 100 by 100 at the click point, with no fill and no
// stroke, and the text tool stays active.
TEST_F(ToolsTest, TextToolClickMakesAnUnfilledBox)
{
    view()->setupCurrObjectTool(RectsView::TextTool);
    press(QPointF(30, 20));
    release(QPointF(30, 20));
    undo()->closeEventGroup();
    ASSERT_EQ(view()->getRects().size(), 1);
    const auto box = view()->getRects().first();
    EXPECT_EQ(box->frameBounds(), QRectF(30, 20, 100, 100));
    EXPECT_FALSE(box->drawsFill());
    EXPECT_FALSE(box->drawsStroke());
    EXPECT_EQ(view()->getCurrToolClass(), RectsView::TextTool);
    undo()->undo();
    EXPECT_TRUE(view()->getRects().isEmpty());
}

// Choosing the path tool starts a path at once. Three clicks add points, and a click at (11,11),
// one unit from the first point, ends the path: the path in progress is cleared and one ColorPath
// remains as a single Create Object step.
TEST_F(ToolsTest, BezierPathClickByClick)
{
    view()->setupCurrObjectTool(RectsView::PathTool);
    ASSERT_NE(RectsView::pathInProgress(), nullptr);
    for (const QPointF &p : {QPointF(10, 10), QPointF(80, 10), QPointF(80, 60)}) {
        press(p);
        release(p);
    }
    press(QPointF(11, 11));
    release(QPointF(11, 11));
    undo()->closeEventGroup();
    EXPECT_EQ(RectsView::pathInProgress(), nullptr);
    ASSERT_EQ(view()->getRects().size(), 1);
    EXPECT_EQ(view()->getRects().first()->className(), QStringLiteral("ColorPath"));
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Create Object"));
}

// While the band is being dragged, nothing is selected yet and only the band rectangle is shown.
TEST_F(ToolsTest, RubberBandSelectsOnReleaseAndShiftToggles)
{
    auto a = fixture->add(QRectF(10, 10, 20, 20));
    auto b = fixture->add(QRectF(50, 10, 20, 20));
    auto c = fixture->add(QRectF(200, 200, 20, 20));
    press(QPointF(5, 5));
    drag(QPointF(100, 50));
    EXPECT_TRUE(view()->selectedObjects().isEmpty());
    EXPECT_FALSE(view()->rubberbandRect().isEmpty());
    release(QPointF(100, 50));
    // The band from (5,5) to (100,50) holds a and b; c at (200,200) lies outside it. On release
    // the band is reset to a null rectangle.
    EXPECT_EQ(view()->selectedObjects(), (GraphicList{a, b}));
    EXPECT_TRUE(view()->rubberbandRect().isNull());

    // A Shift-click toggles a single object: clicking c adds it to make three, then clicking a
    // removes it, leaving b and c.
    press(QPointF(210, 210), Qt::ShiftModifier);
    release(QPointF(210, 210), Qt::ShiftModifier);
    EXPECT_EQ(view()->selectedObjects().size(), 3);
    press(QPointF(15, 15), Qt::ShiftModifier);
    release(QPointF(15, 15), Qt::ShiftModifier);
    EXPECT_EQ(view()->selectedObjects(), (GraphicList{b, c}));
    // Shift on empty canvas keeps the selection.
    press(QPointF(400, 400), Qt::ShiftModifier);
    release(QPointF(400, 400), Qt::ShiftModifier);
    EXPECT_EQ(view()->selectedObjects().size(), 2);
}

// The press lands on a, and the first move is (+20,+2), mostly horizontal.
TEST_F(ToolsTest, MoveWithAxisLockIsOneUndoStep)
{
    auto a = fixture->add(QRectF(10, 10, 20, 20));
    undo()->removeAllActions();
    press(QPointF(20, 20));
    drag(QPointF(40, 22));
    drag(QPointF(45, 80), Qt::ControlModifier);
    release(QPointF(45, 80), Qt::ControlModifier);
    undo()->closeEventGroup();
    // The first step chose the horizontal axis; Command keeps the move on it.
    EXPECT_EQ(a->frameBounds().topLeft(), QPointF(35, 12));
    EXPECT_TRUE(view()->isChanged());
    undo()->undo();
    EXPECT_EQ(a->frameBounds().topLeft(), QPointF(10, 10));
    EXPECT_FALSE(undo()->canUndo());
}

// With Alt held, the original stays at (10,10), and the copy, moved 40 to the right to (50,10), is
// last in the list and is the only object selected.
TEST_F(ToolsTest, OptionDragDuplicatesAndMovesTheCopy)
{
    auto a = fixture->add(QRectF(10, 10, 20, 20));
    press(QPointF(20, 20), Qt::AltModifier);
    drag(QPointF(60, 20), Qt::AltModifier);
    release(QPointF(60, 20), Qt::AltModifier);
    undo()->closeEventGroup();
    ASSERT_EQ(view()->getRects().size(), 2);
    EXPECT_EQ(a->frameBounds(), QRectF(10, 10, 20, 20));
    EXPECT_EQ(view()->getRects().last()->frameBounds(), QRectF(50, 10, 20, 20));
    EXPECT_EQ(view()->selectedObjects(), GraphicList{view()->getRects().last()});
}

// The changed flag and the undo stack are cleared after selecting, so the checks see only the
// resize.
TEST_F(ToolsTest, KnobResizeMarksChangedAndUndoesAsOne)
{
    auto a = fixture->add(QRectF(10, 10, 40, 40));
    view()->selectRect(a);
    view()->wasChanged(false);
    undo()->removeAllActions();
    const QPointF corner = a->frameBounds().bottomRight();
    press(corner);
    drag(corner + QPointF(10, 5));
    drag(corner + QPointF(20, 10));
    release(corner + QPointF(20, 10));
    undo()->closeEventGroup();
    // Pressing on the bottom-right corner (50,50) and ending 20 right and 10 down grows the frame
    // from 40 by 40 to 60 by 50, and the top-left corner stays put.
    EXPECT_EQ(a->frameBounds(), QRectF(10, 10, 60, 50));
    EXPECT_TRUE(view()->isChanged());
    undo()->undo();
    EXPECT_EQ(a->frameBounds(), QRectF(10, 10, 40, 40));
}

// The object is selected again after the rotate tool is chosen, so it is selected when the drag
// starts. The press at (60,20) is to the right of its centre (20,20), and the drag swings below it
// to (40,60).
TEST_F(ToolsTest, RotationDragIsOneUndoStepAndReturnsToTheTool)
{
    auto a = fixture->add(QRectF(0, 0, 40, 40));
    view()->selectRect(a);
    view()->setupCurrObjectTool(RectsView::RotateTool);
    view()->selectRect(a);
    undo()->removeAllActions();
    view()->wasChanged(false);
    press(QPointF(60, 20));
    drag(QPointF(60, 40));
    drag(QPointF(40, 60));
    release(QPointF(40, 60));
    undo()->closeEventGroup();
    EXPECT_NE(a->angle(), 0.0f);
    EXPECT_TRUE(view()->isChanged());
    EXPECT_EQ(view()->getCurrToolClass(), RectsView::RotateTool);
    undo()->undo();
    EXPECT_EQ(a->angle(), 0.0f);
    EXPECT_FALSE(undo()->canUndo());
}

// A turn of loose objects and of a group, some already turned: one Undo puts back every frame
// and angle exactly, Redo brings back exactly what the drag left, and so on again.
TEST_F(ToolsTest, ATurnOfManyIsOneStepThatUndoAndRedoReplayExactly)
{
    // Objects 1 and 3 are already turned and m1 and m2 form a group, so the one turn covers loose,
    // pre-turned and grouped objects alike.
    GraphicList loose;
    for (int i = 0; i < 5; ++i)
        loose.append(fixture->add(QRectF(10 + 30 * i, 10, 20, 14)));
    loose[1]->setAngle(30.0f, false);
    loose[3]->setAngle(300.0f, false);
    auto m1 = fixture->add(QRectF(20, 80, 20, 10));
    auto m2 = fixture->add(QRectF(50, 90, 16, 16));
    view()->selectRect(m1);
    view()->selectRect(m2);
    view()->group();
    view()->setupCurrObjectTool(RectsView::RotateTool);
    view()->selectAll();
    undo()->removeAllActions();
    // Captures the frame and angle of every object in stacking order. Comparing two such lists
    // needs exact equality, with no tolerance.
    auto state = [this] {
        QList<std::pair<QRectF, float>> all;
        for (const GraphicPtr &graphic : view()->getRects())
            all.append({graphic->frameBounds(), graphic->angle()});
        return all;
    };
    const auto before = state();
    press(QPointF(200, 60));
    drag(QPointF(190, 90));
    drag(QPointF(160, 120));
    release(QPointF(160, 120));
    undo()->closeEventGroup();
    const auto turned = state();
    ASSERT_NE(turned, before);
    // Two rounds check that undo and redo can be repeated and give the same values each time.
    for (int round = 0; round < 2; ++round) {
        undo()->undo();
        EXPECT_EQ(state(), before) << round;
        EXPECT_FALSE(undo()->canUndo()) << round;
        undo()->redo();
        EXPECT_EQ(state(), turned) << round;
        EXPECT_FALSE(undo()->canRedo()) << round;
    }
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Rotate Object(s)"));
}

// Selects objects 0, 2 and 5 of six before grouping.
TEST_F(ToolsTest, GroupingGathersTheMembersAndUndoRestoresTheOrder)
{
    GraphicList all;
    for (int i = 0; i < 6; ++i)
        all.append(fixture->add(QRectF(10 * i, 0, 8, 8)));
    for (int i : {0, 2, 5})
        view()->selectRect(all[i]);
    undo()->removeAllActions();
    view()->group();
    undo()->closeEventGroup();
    const GraphicList after = view()->getRects();
    // Grouping moves the members above the unselected objects 1, 3 and 4, to indices 3 to 5,
    // keeping their relative order.
    EXPECT_EQ(after.indexOf(all[0]), 3);
    EXPECT_EQ(after.indexOf(all[2]), 4);
    EXPECT_EQ(after.indexOf(all[5]), 5);
    ASSERT_EQ(view()->groups().size(), 1);
    EXPECT_EQ(view()->selectedGroup(), view()->groups().first());
    EXPECT_EQ(all[0]->getGroup(), view()->groups().first().get());
    // Undo removes the group, restores the original order and clears each member's group link.
    view()->undo();
    EXPECT_TRUE(view()->groups().isEmpty());
    EXPECT_EQ(view()->getRects(), all);
    EXPECT_EQ(all[0]->getGroup(), nullptr);
}

// After ungrouping, one undo restores a group with members a and b, and the stacking order stays
// a, b.
TEST_F(ToolsTest, UngroupAndUndoRecreatesTheGroupWithoutRestacking)
{
    auto a = fixture->add(QRectF(0, 0, 8, 8));
    auto b = fixture->add(QRectF(20, 0, 8, 8));
    view()->selectRect(a);
    view()->selectRect(b);
    view()->group();
    undo()->closeEventGroup();
    view()->ungroup();
    undo()->closeEventGroup();
    EXPECT_TRUE(view()->groups().isEmpty());
    view()->undo();
    ASSERT_EQ(view()->groups().size(), 1);
    EXPECT_EQ(view()->groups().first()->getObjects(), (GraphicList{a, b}));
    EXPECT_EQ(view()->getRects(), (GraphicList{a, b}));
}

// The back-page object alone makes hasTwoSides true. Removing by page name removes only objects on
// that page.
TEST_F(ToolsTest, RemoveAllRectsByPageAndUndo)
{
    auto front = fixture->add(QRectF(0, 0, 8, 8));
    auto back = fixture->add(QRectF(20, 0, 8, 8));
    back->setPageName(QStringLiteral("HorizontalBack"));
    EXPECT_TRUE(view()->hasTwoSides());
    view()->removeAllRects(QStringLiteral("HorizontalBack"));
    EXPECT_EQ(view()->getRects(), GraphicList{front});
    undo()->closeEventGroup();
    view()->removeAllRects();
    EXPECT_TRUE(view()->getRects().isEmpty());
    EXPECT_FALSE(view()->hasTwoSides());
    undo()->closeEventGroup();
    // Undo reverses only the last removal, so only front returns; back went in the earlier step.
    view()->undo();
    EXPECT_EQ(view()->getRects(), GraphicList{front});
}

// Where each object of a turned selection appears: the middle of its turned outline, read
// apart from the frame the turn works with.
QPointF shownMiddle(const ColorRect &object)
{
    // Takes the axis-aligned bounds of the object's turned outline and returns their centre.
    return object.getRotatedBounds().bounds().center();
}

// Rotates a vector by the given degrees. Because Qt's y axis points down, positive angles turn
// clockwise on screen; for example, (1,0) turned by 90 gives (0,1).
QPointF turnedBy(const QPointF &v, double degrees)
{
    const double r = degrees * M_PI / 180.0;
    return QPointF(v.x() * std::cos(r) - v.y() * std::sin(r), v.x() * std::sin(r) + v.y() * std::cos(r));
}

// A selection of every kind, wide and tall, upright and turned, goes round as one rigid
// piece whether a drag of the turning tool or its group turns it: every object is turned
// by the same angle and the middles of any two keep their distance and their bearing
// turned by it; Undo puts every frame and angle back.
TEST_F(ToolsTest, EveryKindTurnedWithOthersKeepsItsPlaceAmongThem)
{
    // Every registered kind gets a wide frame (90 by 20) and a tall one (25 by 70). Each object is
    // pushed down by 60 times n mod 4 and starts at an angle of 0, 25 or 50 from n mod 3.
    GraphicList objects;
    int n = 0;
    // Merge fields and address blocks are registered with the database: their own tests turn them.
    for (const QString &kind : ObjectFactory::knownKinds()) {
        if (!ObjectFactory::isRegistered(kind))
            continue;
        for (const QRectF &frame : {QRectF(30, 40, 90, 20), QRectF(160, 20, 25, 70)}) {
            GraphicPtr object = ObjectFactory::create(kind);
            ASSERT_TRUE(object) << kind.toStdString();
            object->setFrameBounds(frame.translated(0, 60.0 * (n % 4)));
            object->setPageName(view()->getCurrPageName());
            object->setObjectLayer(1);
            object->setAngle(float(25 * (n % 3)), false);
            view()->addGraphic(object);
            objects.append(object);
            ++n;
        }
    }
    struct Stood
    {
        QRectF frame;
        float angle;
        QPointF middle;
    };
    auto standing = [&] {
        std::vector<Stood> all;
        for (const GraphicPtr &object : std::as_const(objects))
            all.push_back({object->frameBounds(), object->angle(), shownMiddle(*object)});
        return all;
    };
    // The reference turn is object 0's change in angle, and it must exceed one degree modulo 360.
    // Each object must change angle by the same amount within 1e-3. Its middle's offset from
    // object 0's middle must equal the old offset turned by that angle, within 1e-2.
    auto wentRoundAsOne = [&](const std::vector<Stood> &before, const char *how) {
        SCOPED_TRACE(how);
        const double turn = double(objects[0]->angle()) - double(before[0].angle);
        ASSERT_GT(std::fabs(std::remainder(turn, 360.0)), 1.0);
        for (qsizetype i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(objects[i]->className().toStdString() + " #" + std::to_string(i));
            EXPECT_NEAR(std::remainder(double(objects[i]->angle()) - double(before[size_t(i)].angle) - turn, 360.0), 0.0, 1e-3);
            const QPointF was = before[size_t(i)].middle - before[0].middle;
            const QPointF now = shownMiddle(*objects[i]) - shownMiddle(*objects[0]);
            const QPointF expected = turnedBy(was, turn);
            EXPECT_NEAR(now.x(), expected.x(), 1e-2);
            EXPECT_NEAR(now.y(), expected.y(), 1e-2);
        }
    };
    // Checks, within 1e-3, that each frame and each angle modulo 360 match the saved state.
    auto putBack = [&](const std::vector<Stood> &before) {
        for (qsizetype i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(objects[i]->className().toStdString() + " #" + std::to_string(i));
            const QRectF now = objects[i]->frameBounds();
            EXPECT_NEAR(now.x(), before[size_t(i)].frame.x(), 1e-3);
            EXPECT_NEAR(now.y(), before[size_t(i)].frame.y(), 1e-3);
            EXPECT_NEAR(now.width(), before[size_t(i)].frame.width(), 1e-3);
            EXPECT_NEAR(now.height(), before[size_t(i)].frame.height(), 1e-3);
            EXPECT_NEAR(std::remainder(double(objects[i]->angle()) - double(before[size_t(i)].angle), 360.0), 0.0, 1e-3);
        }
    };

    // Two objects per kind, so at least eight means at least four registered kinds.
    ASSERT_GE(objects.size(), 8);
    view()->selectAll();
    ASSERT_EQ(view()->selectedObjects().size(), objects.size());
    view()->setupCurrObjectTool(RectsView::RotateTool);
    undo()->removeAllActions();
    const std::vector<Stood> before = standing();
    press(QPointF(400, 100));
    drag(QPointF(380, 160));
    drag(QPointF(330, 230));
    release(QPointF(330, 230));
    undo()->closeEventGroup();
    wentRoundAsOne(before, "a drag of the turning tool");
    undo()->undo();
    putBack(before);

    // The second phase turns the same objects through a group built directly rather than through
    // the view. The state is saved after the objects join the group, so the check starts from
    // whatever state joining leaves.
    view()->clearSelection();
    auto group = Group::create();
    group->addObjects(objects);
    const std::vector<Stood> ungrouped = standing();
    // Adds 40 degrees to the group's angle, turning it about the page point (250,150).
    group->setAngle(group->angle() + 40.0f, QPointF(250, 150));
    wentRoundAsOne(ungrouped, "a turn of their group about a point of its own");
    // About that point, not only rigidly.
    const QPointF expected = QPointF(250, 150) + turnedBy(ungrouped[0].middle - QPointF(250, 150), 40.0);
    EXPECT_NEAR(shownMiddle(*objects[0]).x(), expected.x(), 1e-2);
    EXPECT_NEAR(shownMiddle(*objects[0]).y(), expected.y(), 1e-2);
    // Takes the objects back out of the group, which exists only in this test.
    group->clear();
}

// Starting at knob 1, nextKnob steps 2, 3, 5, 8, and prevKnob(1) gives 4. For knobs 1 to 8,
// prevKnob undoes nextKnob, and knob 11 maps to itself.
TEST_F(ToolsTest, KnobNeighbours)
{
    int knob = 1;
    QList<int> walk;
    for (int i = 0; i < 4; ++i)
        walk.append(knob = view()->nextKnob(knob));
    EXPECT_EQ(walk, (QList<int>{2, 3, 5, 8}));
    EXPECT_EQ(view()->prevKnob(1), 4);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(view()->prevKnob(view()->nextKnob(k)), k);
    EXPECT_EQ(view()->nextKnob(11), 11);
}

} // namespace
