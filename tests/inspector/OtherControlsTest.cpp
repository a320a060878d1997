// The inspector's other object controls: keep-proportions read over groups, the flips that
// leave lines alone, the image tint and its colour well, the tile count, shaped text with its
// shape and its undo, the anchor buttons of merge objects and barcodes, and the image effects
// round trip with a panel that accepts or cancels.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "barcodes/ColorBarcode.h"
#include "database/merge/ColorAddress.h"
#include "database/merge/ColorField.h"
#include "foundation/MyStepper.h"
#include "inspector/AlignPage.h"
#include "inspector/GeometryPage.h"
#include "inspector/ImagePage.h"
#include "inspector/InspectorFixture.h"
#include "inspector/NumberField.h"
#include "inspector/ShapePopUp.h"
#include "objects/ColorLine.h"
#include "objects/ColorOval.h"
#include "objects/Group.h"
#include "objects/specImage.h"
#include "platform/ColorWell.h"

using namespace quillmark;
using inspectortest::click;
using inspectortest::InspectorFixture;
using inspectortest::type;

namespace {

// Builds an object of the given kind through its static create with the given frame, ties it to
// the fixture's canvas and appends it to the canvas's object list. The caller keeps the returned
// shared pointer to read the object's state after the inspector has changed it.
template <typename Kind>
std::shared_ptr<Kind> addKind(InspectorFixture &f, const QRectF &frame)
{
    auto object = Kind::create(frame);
    object->setMainView(&f.canvas);
    f.canvas.rects.append(object);
    return object;
}

// A solid picture of one colour, 40 by 20 unless another size is given. The tests tell the two
// objects apart by red and blue, and the effects tests check that the 40 by 20 size reaches the
// panel unchanged.
QImage picture(const QColor &color, const QSize &size = QSize(40, 20))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

void clickStepUp(MyStepper *stepper)
{
    // The click lands at the horizontal middle, 3 pixels below the top edge, which the tile test
    // reads as one step up: a tile of 2 becomes 3.
    QTest::mouseClick(stepper, Qt::LeftButton, Qt::NoModifier, QPoint(stepper->width() / 2, 3));
}

// The page reports keep-proportions as 1 for on, 0 for off and -1 for mixed, and the box follows
// it: 1 checked, 0 unchecked, -1 partially checked.
TEST(KeepProportions, GroupsCountAsKeepingThemAndLooseObjectsAsTheySay)
{
    InspectorFixture f(QStringLiteral("fix-ratio-state"));
    GeometryPage *page = f.info->geometryPage();
    auto a = f.add(QRectF(0, 0, 20, 10));
    auto b = f.add(QRectF(30, 0, 20, 10));
    auto c = f.add(QRectF(60, 0, 20, 10));
    auto d = f.add(QRectF(90, 0, 20, 10));
    f.select({a});
    // A newly added object does not keep proportions, so selecting it alone reads 0.
    EXPECT_EQ(page->fixRatio(), 0);
    a->setFixRatio(true);
    // The object is selected again after its flag is set directly, so that the page reads its new
    // state.
    f.select({a});
    // One loose object keeping its proportions shows on, not mixed.
    EXPECT_EQ(page->fixRatio(), 1);
    EXPECT_EQ(page->bFixRatio->checkState(), Qt::Checked);
    f.select({b, a});
    EXPECT_EQ(page->fixRatio(), -1);
    EXPECT_EQ(page->bFixRatio->checkState(), Qt::PartiallyChecked);
    // The order does not matter: on then off, and off then on, both read mixed.
    f.select({a, b});
    EXPECT_EQ(page->fixRatio(), -1);

    // Neither c nor d had its flag set, yet once both are in the group they read as on.
    auto group = Group::create();
    group->setRectsView(&f.canvas);
    group->addObjects({c, d});
    f.select({c, d});
    EXPECT_EQ(page->fixRatio(), 1);
    // The grouped pair and a, which is on, still read 1; adding b, which is off, at the next
    // selection makes it mixed.
    f.select({c, d, a});
    EXPECT_EQ(page->fixRatio(), 1);
    f.select({c, d, a, b});
    EXPECT_EQ(page->fixRatio(), -1);
    // With nothing selected the page reads 0, the box shows unchecked and cannot be clicked.
    f.select({});
    EXPECT_EQ(page->fixRatio(), 0);
    EXPECT_EQ(page->bFixRatio->checkState(), Qt::Unchecked);
    EXPECT_FALSE(page->bFixRatio->isEnabled());
}

TEST(KeepProportions, TheBoxSetsEveryObjectThatCanKeepThemWithUndo)
{
    InspectorFixture f(QStringLiteral("fix-ratio-set"));
    GeometryPage *page = f.info->geometryPage();
    auto box = f.add(QRectF(0, 0, 20, 10));
    // The line comes from addKind because it is a ColorLine, not the kind that f.add makes.
    auto line = addKind<ColorLine>(f, QRectF(30, 0, 40, 10));
    f.select({line});
    // A line alone cannot keep proportions.
    EXPECT_FALSE(page->bFixRatio->isEnabled());
    f.select({box, line});
    EXPECT_TRUE(page->bFixRatio->isEnabled());
    f.startFresh();
    click(page->bFixRatio);
    EXPECT_TRUE(box->fixRatio());
    EXPECT_FALSE(line->fixRatio());
    EXPECT_GE(f.canvas.changedCalls, 1);
    EXPECT_TRUE(f.canvas.invalidated.contains(nullptr));
    // The undo group is closed before its name is read and before undo, so the click's changes
    // form one finished step.
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Change Fix Ratio"));
    f.canvas.undo.undo();
    // Undo puts the box back to off; the line was off throughout.
    EXPECT_FALSE(box->fixRatio());

    // Two objects of which the first is grouped: the group decides, the box is off.
    auto c = f.add(QRectF(60, 0, 20, 10));
    auto group = Group::create();
    group->setRectsView(&f.canvas);
    group->addObjects({box, c});
    // Here the selection is the box and c, which are both in the same group.
    f.select({box, c});
    EXPECT_FALSE(page->bFixRatio->isEnabled());
}

TEST(Flips, OnlyObjectsThatCanKeepProportionsAreFlipped)
{
    InspectorFixture f(QStringLiteral("flips"));
    GeometryPage *page = f.info->geometryPage();
    auto box = f.add(QRectF(0, 0, 20, 10));
    auto line = addKind<ColorLine>(f, QRectF(30, 0, 40, 10));
    f.select({line, box});
    f.startFresh();
    // Of the selected line and box, only the box is flipped, and only horizontally.
    click(page->bFlipHor);
    EXPECT_TRUE(box->flipHor());
    EXPECT_FALSE(line->flipHor());
    EXPECT_FALSE(box->flipVert());
    EXPECT_GE(f.canvas.changedCalls, 1);
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Flip Horizontaly"));
    click(page->bFlipVert);
    EXPECT_TRUE(box->flipVert());
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Flip Vertically"));
    // Each click was closed into its own step, so one undo takes back the vertical flip and leaves
    // the horizontal flip in place.
    f.canvas.undo.undo();
    EXPECT_FALSE(box->flipVert());
    EXPECT_TRUE(box->flipHor());
}

TEST(Flips, AMixedSelectionShowsMixedAndABoxShownOffAfterwardsTurnsOn)
{
    InspectorFixture f(QStringLiteral("flips-mixed"));
    GeometryPage *page = f.info->geometryPage();
    auto a = f.add(QRectF(0, 0, 20, 10));
    auto b = f.add(QRectF(30, 0, 20, 10));
    a->setFlipHor(true);
    // a is flipped and b is not, so the pair reads -1.
    f.select({b, a});
    EXPECT_EQ(page->flipHor(), -1);
    EXPECT_EQ(page->bFlipHor->checkState(), Qt::PartiallyChecked);
    // A mixed box clicked turns every object on.
    click(page->bFlipHor);
    EXPECT_TRUE(a->flipHor());
    EXPECT_TRUE(b->flipHor());
    // Once shown mixed, a box that shows off steps to on, never to mixed.
    f.select({f.add(QRectF(60, 0, 20, 10))});
    EXPECT_EQ(page->bFlipHor->checkState(), Qt::Unchecked);
    click(page->bFlipHor);
    EXPECT_EQ(page->bFlipHor->checkState(), Qt::Checked);
    // The new box is the only selected object, so it is the one flipped.
    EXPECT_TRUE(f.selection.first()->flipHor());
}

// Two boxes of 40 by 20 side by side, a holding a red picture and b a blue one, with the image
// page ready to check.
struct Pictures : InspectorFixture
{
    Pictures() : InspectorFixture(QStringLiteral("pictures"))
    {
        a = add(QRectF(0, 0, 40, 20));
        b = add(QRectF(50, 0, 40, 20));
        a->setImage(picture(Qt::red));
        b->setImage(picture(Qt::blue));
        page = info->imagePage();
        startFresh();
    }
    std::shared_ptr<ColorRect> a, b;
    ImagePage *page = nullptr;
};

TEST(ImageTint, TheColourWellFollowsTheTintSwitch)
{
    Pictures f;
    // Only b is tinted, in green, so the pair reads mixed and the colour reported is b's, the only
    // tinted one.
    f.b->setTintImageColor(QColor(0, 128, 0));
    f.b->setTintImage(true);
    f.select({f.a, f.b});
    f.startFresh();
    EXPECT_EQ(f.page->tintImage(), -1);
    EXPECT_EQ(f.page->tintImageColor(), QColor(0, 128, 0));
    // While the tint reads mixed, the colour well cannot be used.
    EXPECT_FALSE(f.page->cwTintColor->isEnabled());

    // Off: the well greys out and takes no colour.
    click(f.page->bTintImage);
    // The first click on the mixed switch turns every object on; the second turns them all off.
    EXPECT_TRUE(f.a->tintImage());
    click(f.page->bTintImage);
    EXPECT_FALSE(f.a->tintImage());
    EXPECT_FALSE(f.b->tintImage());
    EXPECT_FALSE(f.page->cwTintColor->isEnabled());
    // Switched off, the well shows the page's light grey in place of any object's colour.
    EXPECT_EQ(f.page->cwTintColor->color(), ImagePage::lightGray());
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Change Image Tint"));

    // On: the well shows the first tinted object's colour and gives its colour to them all.
    click(f.page->bTintImage);
    EXPECT_TRUE(f.page->cwTintColor->isEnabled());
    // Switched on again, the well takes a's colour, a being the first selected object and now
    // tinted.
    EXPECT_EQ(f.page->cwTintColor->color(), f.a->tintImageColor());
    f.startFresh();
    f.page->cwTintColor->takeColor(QColor(200, 100, 0));
    EXPECT_EQ(f.a->tintImageColor(), QColor(200, 100, 0));
    EXPECT_EQ(f.b->tintImageColor(), QColor(200, 100, 0));
    // One colour given to both objects counts as a single change.
    EXPECT_EQ(f.canvas.changedCalls, 1);
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Change Image Tint Color"));
    f.canvas.undo.undo();
    // Undo gives b back the green it had before.
    EXPECT_EQ(f.b->tintImageColor(), QColor(0, 128, 0));
}

TEST(ImageTint, OnlyTintedObjectsTakeTheColour)
{
    Pictures f;
    f.a->setTintImage(true);
    f.select({f.a, f.b});
    f.startFresh();
    // b is not tinted, so its colour is kept for comparison after the well gives out a new one.
    const QColor before = f.b->tintImageColor();
    f.page->cwTintColor->takeColor(QColor(1, 2, 3));
    EXPECT_EQ(f.a->tintImageColor(), QColor(1, 2, 3));
    EXPECT_EQ(f.b->tintImageColor(), before);
    // Nothing tinted: nothing changes and the document stays as it was.
    f.a->setTintImage(false);
    f.startFresh();
    f.page->cwTintColor->takeColor(QColor(9, 9, 9));
    EXPECT_EQ(f.canvas.changedCalls, 0);
}

TEST(ImageTile, WholeCopiesAndNeverFewerThanOne)
{
    Pictures f;
    f.select({f.a, f.b});
    // Both pictures start at one copy, shown as the text "1".
    EXPECT_EQ(f.page->imageTile(), QStringLiteral("1"));
    EXPECT_EQ(f.page->tvImgTile->text(), QStringLiteral("1"));
    EXPECT_TRUE(f.page->tvImgTile->isEnabled());
    struct Row
    {
        const char *typed;
        float stored;
    };
    // Each row pairs typed text with the stored count: "3.7" keeps the whole 3, "0" and "-4" rise
    // to 1, "12" stays 12, and "5000" is held to ColorRect::maxImageTile. The field then shows the
    // stored count as a whole number, for example "3".
    const Row rows[] = {{"3.7", 3.0f}, {"0", 1.0f}, {"-4", 1.0f}, {"12", 12.0f}, {"5000", ColorRect::maxImageTile}};
    for (const Row &row : rows) {
        type(f.page->tvImgTile, QString::fromLatin1(row.typed));
        EXPECT_FLOAT_EQ(f.a->imageTile(), row.stored) << row.typed;
        EXPECT_FLOAT_EQ(f.b->imageTile(), row.stored) << row.typed;
        EXPECT_EQ(f.page->tvImgTile->text(), QString::number(int(row.stored))) << row.typed;
    }
    // A known start of 2 lets the step up be checked as 2 to 3, with the slider following to 3.
    type(f.page->tvImgTile, QStringLiteral("2"));
    f.startFresh();
    clickStepUp(f.page->spImgTile);
    EXPECT_FLOAT_EQ(f.a->imageTile(), 3.0f);
    EXPECT_EQ(f.page->slImgTile->value(), 3);
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Change Image Tile"));
    // Moving the slider to 7 reaches b as well as the text field.
    f.page->slImgTile->setValue(7);
    EXPECT_FLOAT_EQ(f.b->imageTile(), 7.0f);
    EXPECT_EQ(f.page->tvImgTile->text(), QStringLiteral("7"));

    // No image: the tile controls rest and show nothing.
    auto bare = f.add(QRectF(0, 40, 10, 10));
    f.select({bare});
    // The bare box has no picture, so the tile field and the tint switch both rest.
    EXPECT_FALSE(f.page->tvImgTile->isEnabled());
    EXPECT_FALSE(f.page->bTintImage->isEnabled());
}

TEST(ShapedText, TheSwitchAndTheShapeGoToPlainBoxesAndUndoAsOneStep)
{
    InspectorFixture f(QStringLiteral("shaped"));
    GeometryPage *page = f.info->geometryPage();
    auto box = f.add(QRectF(0, 0, 80, 30));
    auto oval = addKind<ColorOval>(f, QRectF(0, 40, 80, 30));
    // The box starts with its fill off, so the test can see the switch turn the fill on.
    box->setDrawsFill(false);
    f.select({oval});
    // The oval alone cannot take shaped text; adding the plain box enables the switch, while the
    // shape pop-up waits for the switch to be on.
    EXPECT_FALSE(page->bPowerText->isEnabled());
    f.select({box, oval});
    EXPECT_TRUE(page->bPowerText->isEnabled());
    EXPECT_FALSE(page->pbPowerType->isEnabled());
    // The pop-up holds one entry per shape.
    ASSERT_EQ(page->pbPowerType->count(), ShapePopUp::shapeCount);
    f.startFresh();

    click(page->bPowerText);
    EXPECT_TRUE(box->powerText());
    // The switch reaches only the box, never the oval.
    EXPECT_FALSE(oval->powerText());
    // Shaped text is painted with the fill, so the switch turned it on.
    EXPECT_TRUE(box->drawsFill());
    EXPECT_TRUE(page->pbPowerType->isEnabled());
    EXPECT_GE(f.canvas.changedCalls, 1);
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Change Shaped Text"));

    // The fifth shape chosen from the open pop-up: one choice, one step (each press of an
    // arrow key on the closed pop-up would be a step of its own).
    page->pbPowerType->setCurrentIndex(4);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand to stand for picking the entry.
    emit page->pbPowerType->activated(4);
    EXPECT_EQ(box->powerType(), 4);
    // The shape goes to both selected objects, the oval included, though its switch stayed off.
    EXPECT_EQ(oval->powerType(), 4);
    f.canvas.undo.closeEventGroup();

    f.canvas.undo.undo();
    // The first undo takes back only the shape: the box returns to shape 0 with shaped text still
    // on.
    EXPECT_EQ(box->powerType(), 0);
    EXPECT_TRUE(box->powerText());
    f.canvas.undo.undo();
    // The second undo takes back the switch and the fill together, and each redo brings its own
    // step back.
    EXPECT_FALSE(box->powerText());
    EXPECT_FALSE(box->drawsFill());
    f.canvas.undo.redo();
    EXPECT_TRUE(box->powerText());
    EXPECT_TRUE(box->drawsFill());
    f.canvas.undo.redo();
    EXPECT_EQ(box->powerType(), 4);
}

TEST(ShapedText, EachShapeHasItsOwnPicture)
{
    QList<QImage> seen;
    for (int i = 0; i < ShapePopUp::shapeCount; ++i) {
        // Each shape is drawn in black at 44 by 18; it must mark more than 40 pixels with alpha
        // above 128 and differ from every earlier picture, QImage comparing pixel by pixel.
        const QImage image = ShapePopUp::shapePicture(i, QSize(44, 18), Qt::black).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 40) << "shape " << i;
        EXPECT_FALSE(seen.contains(image)) << "shape " << i;
        seen.append(image);
    }
}

// One plain box and three merge-type objects: a barcode, a merge field and an address, the barcode
// and the address with empty frames.
struct MergeObjects : InspectorFixture
{
    MergeObjects() : InspectorFixture(QStringLiteral("anchors"))
    {
        box = add(QRectF(0, 0, 80, 30));
        barcode = addKind<ColorBarcode>(f(), QRectF(0, 40, 0, 0));
        field = addKind<ColorField>(f(), QRectF(0, 100, 80, 20));
        field->setSelected(true);
        address = addKind<ColorAddress>(f(), QRectF(0, 140, 0, 0));
        page = info->alignPage();
    }
    // Hands the fixture itself to addKind, which takes an InspectorFixture reference.
    InspectorFixture &f() { return *this; }
    std::shared_ptr<ColorRect> box;
    std::shared_ptr<ColorBarcode> barcode;
    std::shared_ptr<ColorField> field;
    std::shared_ptr<ColorAddress> address;
    AlignPage *page = nullptr;
};

TEST(Anchors, TheButtonGivesEveryMergeObjectItsTagLessOne)
{
    MergeObjects f;
    f.select({f.box, f.barcode, f.field, f.address});
    f.startFresh();
    // The objects read anchor 1 as the right edge and 2 as the centre: the buttons give those.
    ASSERT_TRUE(f.page->brAnchorRight->isEnabled());
    EXPECT_EQ(f.page->brAnchorLeft->property("tag").toInt(), 1);
    EXPECT_EQ(f.page->brAnchorRight->property("tag").toInt(), 2);
    EXPECT_EQ(f.page->brAnchorCenter->property("tag").toInt(), 3);
    // The right button carries tag 2, so each merge object gets anchor 1; the plain box keeps 0
    // and the page then reads 1.
    QTest::mouseClick(f.page->brAnchorRight, Qt::LeftButton, Qt::NoModifier, QPoint(8, 13));
    EXPECT_EQ(f.barcode->anchor(), 1);
    EXPECT_EQ(f.field->anchor(), 1);
    EXPECT_EQ(f.address->anchor(), 1);
    EXPECT_EQ(f.box->anchor(), 0);
    EXPECT_EQ(f.page->objectAnchor(), 1);
    EXPECT_FALSE(f.page->brAnchorLeft->isChecked());
    EXPECT_FALSE(f.page->brAnchorCenter->isChecked());
    EXPECT_TRUE(f.page->brAnchorRight->isChecked());
    EXPECT_GE(f.canvas.changedCalls, 1);
    // An anchor change also updates the rulers at least once.
    EXPECT_GE(f.canvas.rulerUpdates, 1);
    f.canvas.undo.closeEventGroup();
    f.canvas.undo.undo();
    // One undo puts all three merge objects back to anchor 0.
    EXPECT_EQ(f.barcode->anchor(), 0);
    EXPECT_EQ(f.field->anchor(), 0);
    EXPECT_EQ(f.address->anchor(), 0);

    // The one that is on, clicked off, changes nothing and comes back on.
    f.select({f.field});
    // The field is already at anchor 0, which is what the left button, tag 1, gives.
    QTest::mouseClick(f.page->brAnchorLeft, Qt::LeftButton, Qt::NoModifier, QPoint(8, 13));
    EXPECT_TRUE(f.page->brAnchorLeft->isChecked());
    f.startFresh();
    QTest::mouseClick(f.page->brAnchorLeft, Qt::LeftButton, Qt::NoModifier, QPoint(8, 13));
    EXPECT_TRUE(f.page->brAnchorLeft->isChecked());
    // The second click on the checked button leaves it checked and records no change.
    EXPECT_EQ(f.canvas.changedCalls, 0);
}

TEST(Anchors, OnlyMergeObjectsAndBarcodesEnableTheButtonsAndTheLastOneIsShown)
{
    MergeObjects f;
    f.select({f.box});
    EXPECT_FALSE(f.page->brAnchorLeft->isEnabled());
    // A plain box alone reads -1 and checks none of the three buttons.
    EXPECT_EQ(f.page->objectAnchor(), -1);
    for (QRadioButton *b : {f.page->brAnchorLeft, f.page->brAnchorCenter, f.page->brAnchorRight})
        EXPECT_FALSE(b->isChecked());
    // A barcode of typed data changes width with every edit too: it takes an anchor.
    f.select({f.barcode});
    EXPECT_TRUE(f.page->brAnchorRight->isEnabled());
    // With a field key of 3 set, the barcode still takes an anchor.
    f.barcode->setFieldPk(3);
    f.select({f.barcode});
    EXPECT_TRUE(f.page->brAnchorRight->isEnabled());
    f.address->setAnchor(2);
    f.select({f.address, f.box, f.barcode});
    // The address is at 2, the centre, and the barcode at 0. Listed address first, the left button
    // shows the barcode's 0; listed barcode first, the centre shows the address's 2, so the last
    // merge object in the list decides.
    EXPECT_TRUE(f.page->brAnchorLeft->isChecked());
    f.select({f.barcode, f.box, f.address});
    EXPECT_TRUE(f.page->brAnchorCenter->isChecked());
}

struct Effects : Pictures
{
    Effects()
    {
        // The panel records each picture it is handed; accepting returns an inverted copy, so red
        // comes back cyan, and cancelling returns no image.
        info->setImageEffectsPanel([this](const QImage &source) -> std::optional<QImage> {
            shown.append(source);
            if (!accept)
                return std::nullopt;
            QImage processed = source;
            processed.invertPixels();
            return processed;
        });
    }
    QList<QImage> shown;
    bool accept = true;
};

TEST(ImageEffects, TheEntryRestsUntilAPanelIsThereAndAnImageIsSelected)
{
    Pictures f;
    f.select({f.a});
    // Without a panel the edit button rests, and asking for the panel changes nothing.
    EXPECT_FALSE(f.page->btnEdit->isEnabled());
    f.info->showImageEffectsPanel();
    EXPECT_EQ(f.canvas.changedCalls, 0);
    f.info->setImageEffectsPanel([](const QImage &) { return std::optional<QImage>(); });
    EXPECT_TRUE(f.page->btnEdit->isEnabled());
    auto bare = f.add(QRectF(0, 40, 10, 10));
    // A selection that mixes a bare box with a picture disables the entry again, as does an empty
    // selection.
    f.select({bare, f.a});
    EXPECT_FALSE(f.page->btnEdit->isEnabled());
    f.select({});
    EXPECT_FALSE(f.page->btnEdit->isEnabled());
}

TEST(ImageEffects, AcceptedTheProcessedPictureReplacesTheImageInOneUndoStep)
{
    Effects f;
    f.a->setTintImage(true);
    f.a->setImageTile(2.0f);
    f.select({f.a, f.b});
    f.startFresh();
    // The old image pointer is kept so that the test can tell a replaced image from the same one.
    const std::shared_ptr<specImage> before = f.a->image();
    const QRectF frame = f.a->frameBounds();
    QTest::mouseClick(f.page->btnEdit, Qt::LeftButton);
    ASSERT_EQ(f.shown.size(), 1);
    // The panel gets the picture itself, without the object's tint or tiling.
    EXPECT_EQ(f.shown.first().size(), QSize(40, 20));
    EXPECT_EQ(f.shown.first().pixelColor(5, 5), QColor(Qt::red));
    // a receives a new image that keeps its tile of 2 and its tint, with inverted pixels, the
    // filter flag on, the path cleared and the frame unchanged.
    ASSERT_NE(f.a->image(), before);
    EXPECT_FLOAT_EQ(f.a->image()->tile(), 2.0f);
    EXPECT_EQ(f.a->image()->copyRepresentations()->prepareImage().pixelColor(5, 5), QColor(Qt::cyan));
    EXPECT_TRUE(f.a->imageUseFilter());
    EXPECT_TRUE(f.a->imagePath().isEmpty());
    EXPECT_TRUE(f.a->image()->isTint());
    EXPECT_EQ(f.a->frameBounds(), frame);
    EXPECT_TRUE(f.a->isScaleWithBox());
    // b was selected too, yet the panel ran once and b keeps its blue picture.
    EXPECT_EQ(f.b->image()->copyRepresentations()->prepareImage().pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(f.canvas.changedCalls, 1);
    f.canvas.undo.closeEventGroup();
    EXPECT_EQ(f.canvas.undo.undoActionName(), QStringLiteral("Change Image"));
    f.canvas.undo.undo();
    EXPECT_EQ(f.a->image(), before);
    EXPECT_FALSE(f.a->imageUseFilter());
    // One undo restores the old image and flag and leaves nothing more to undo, so the whole
    // replacement was a single step.
    EXPECT_FALSE(f.canvas.undo.canUndo());
    f.canvas.undo.redo();
    EXPECT_TRUE(f.a->imageUseFilter());
    EXPECT_NE(f.a->image(), before);
}

TEST(ImageEffects, CancelledNothingChanges)
{
    Effects f;
    f.accept = false;
    f.select({f.a});
    f.startFresh();
    const std::shared_ptr<specImage> before = f.a->image();
    QTest::mouseClick(f.page->btnEdit, Qt::LeftButton);
    // The panel was shown once, but with no image returned the object, its flags and the undo
    // stack stay as they were.
    EXPECT_EQ(f.shown.size(), 1);
    EXPECT_EQ(f.a->image(), before);
    EXPECT_FALSE(f.a->imageUseFilter());
    EXPECT_TRUE(f.a->isScaleWithBox());
    EXPECT_EQ(f.canvas.changedCalls, 0);
    EXPECT_FALSE(f.canvas.undo.canUndo());
}

} // namespace
