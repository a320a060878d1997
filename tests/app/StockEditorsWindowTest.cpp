// The stock editors and the stock preview in the whole window: the "+" button's two editors,
// a format made by dragging palette tiles onto the sheet, and the preview's clicks and paper.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QDrag>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "AppTestSupport.h"
#include "common/SheetDriver.h"
#include "common/TestPrintPanels.h"
#include "platform/PrintInfo.h"
#include "platform/PropertyList.h"
#include "stock/CustomDataSource.h"
#include "stock/CustomFormat.h"
#include "stock/CustomLabel.h"
#include "stock/CustomPageView.h"
#include "stock/CustomTypeItemView.h"
#include "stock/CustomTypesView.h"
#include "stock/DataSource.h"
#include "stock/testPreview.h"

using namespace quillmark;

namespace {

// Fixture for every test in this suite: each test drives one window, queues the answers for the
// sheets it will open through panels, and then reads the canvas, the lists and the preview. SetUp
// empties the custom store, so a test that makes one stock can expect it as row 0 and as a row
// count of 1. TearDown clears the static drag hook and the shared print info, so a paper or a drag
// runner set by one test does not reach the next.
class StockEditorsWindow : public ::testing::Test, public apptest::WindowFixture
{
protected:
    StockEditorsWindow()
        : apptest::WindowFixture(QStringLiteral("stock-editors"))
    {
    }
    void SetUp() override
    {
        CustomDataSource *store = canvas()->customDataSource();
        // Always deletes index 0 until the count reaches zero, because each delete shifts the
        // remaining formats down by one.
        while (store->count() > 0)
            store->deleteFormat(0);
        store->reloadData();
    }
    void TearDown() override
    {
        // The drag hook is static and shared by every tile. The palette test installs its own
        // runner inside the sheet callback and never clears it, so it is cleared here.
        CustomTypeItemView::dragRunner() = nullptr;
        // Tests change the shared paper, either by setPaper(A4) or through Page Setup, and that
        // state would otherwise outlive the test.
        PrintInfo::sharedPrintInfo().reset();
    }
    // Finds a "+" menu action by its exact text. When no action has that text, it records a
    // nonfatal failure with the missing text and returns null.
    QAction *newItem(const QString &text) const
    {
        for (QAction *action : window->newFormatMenu()->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "the + menu has no " << text.toStdString();
        return nullptr;
    }
    void chooseCatalogue(const QString &name)
    {
        // Chooses the catalogue row by setting the current index directly, with no mouse click.
        // ClearAndSelect with Rows leaves that product as the single selected row.
        window->catalogueView()->selectionModel()->setCurrentIndex(
            canvas()->dataSource()->modelIndexByName(name), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Lets the window react to the new selection before the caller reads the preview or the
        // canvas.
        apptest::settle();
    }
    // A click on a label of the preview, with the modifiers held.
    void clickPreview(int position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        testPreview *preview = window->stockPreview();
        // The preview is repainted before its label rectangles are read, here and in every test
        // that reads them. An empty rectangle means there is no label at that position, and the
        // assertion fails.
        preview->repaint();
        const QRectF box = preview->labelRectAt(position);
        ASSERT_FALSE(box.isEmpty()) << position;
        // The click lands on the centre of the label's rectangle, so the hit does not depend on
        // the label's size.
        QTest::mouseClick(preview, Qt::LeftButton, modifiers, box.center().toPoint());
    }

    // A click on a row of the custom list or of the catalogue, where the user clicks it.
    void clickRow(QAbstractItemView *view, const QModelIndex &index)
    {
        // An invalid index, such as the result of a name the data source does not know, fails the
        // test here before any click.
        ASSERT_TRUE(index.isValid());
        // Catalogue products are children of group rows, so the parent is expanded first;
        // otherwise visualRect of a hidden child would give an empty rectangle.
        if (auto *tree = qobject_cast<QTreeView *>(view))
            tree->expand(index.parent());
        // Scrolling brings the row into the viewport so that its visual rectangle can be clicked.
        view->scrollTo(index);
        apptest::settle();
        // The click goes to the viewport, which is where item views take their mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        apptest::settle();
    }
    // The browser's Edit button.
    QPushButton *editButton() const
    {
        // Finds the button by its tooltip text, because the button has no object name to search
        // for.
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->toolTip() == QStringLiteral("Edit Label Format"))
                return button;
        ADD_FAILURE() << "no Edit button";
        return nullptr;
    }
    // The text the custom list shows in a row.
    QString customRowText(int row) const
    {
        QTableView *table = window->customView();
        // Reads the display text of column 0. A row index of -1 gives an invalid index and an
        // empty string.
        return table->model()->index(row, 0).data().toString();
    }
    int selectedCustomRow() const
    {
        const QModelIndexList rows = window->customView()->selectionModel()->selectedRows();
        // Returns -1 unless exactly one row is selected. A call such as
        // customRowText(selectedCustomRow()) then reads an empty string, and the comparison fails.
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    // A palette tile of the format panel dragged onto its sheet and let go at a point.
    static void dragTile(QDialog &sheet, const QString &type, const QPoint &target)
    {
        // Both the palette and the page must exist; only the format sheet has them.
        auto *palette = sheet.findChild<CustomTypesView *>();
        auto *page = sheet.findChild<CustomPageView *>();
        ASSERT_TRUE(palette && page);
        CustomTypeItemView *tile = nullptr;
        // Tiles without a design element are skipped. If several tiles have the type, the last one
        // wins.
        for (CustomTypeItemView *each : palette->tiles())
            if (each->designElement() && each->designElement()->getType() == type)
                tile = each;
        ASSERT_TRUE(tile) << type.toStdString();
        // The tile starts its drag through dragRunner, so no real drag loop runs. The runner sends
        // a drag-enter event and then a drop event to the page at target, which is in page
        // coordinates, and reports a copy.
        CustomTypeItemView::dragRunner() = [page, target](QDrag *drag) {
            QDragEnterEvent enter(target, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &enter);
            QDropEvent drop(target, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &drop);
            return Qt::CopyAction;
        };
        // The press and the 30-pixel diagonal move go past the application's drag start distance,
        // so the tile starts its drag and calls the runner.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseMove(tile, QPoint(70, 70));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(70, 70));
        // Cleared at once, so that later presses on a tile do not replay this drop.
        CustomTypeItemView::dragRunner() = nullptr;
    }
    // A click on the middle of a shape of the format panel's sheet.
    static void clickShape(QDialog &sheet, int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        auto *page = sheet.findChild<CustomPageView *>();
        ASSERT_TRUE(page);
        // The index is checked before page->labels() is indexed. An index past the end fails the
        // test.
        ASSERT_LT(size_t(index), page->labels().size());
        page->repaint();
        const TLabelT &shape = page->labels()[size_t(index)];
        // The shape's middle is computed in sheet units from its origin and half its size;
        // viewPoint then maps it to widget pixels.
        const QPointF middle = shape.origin() + QPointF(shape.size().width() / 2.0, shape.size().height() / 2.0);
        const QPoint at = page->viewPoint(middle).toPoint();
        QTest::mouseClick(page, Qt::LeftButton, modifiers, at);
    }
    // Turns the stock file into XML text with the plistutil tool, so the tests can search it for
    // the strings it holds.
    static QString plistutilText(const QString &path)
    {
        QProcess tool;
        tool.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("xml")});
        // After a 10-second timeout, or when the tool cannot start, the result is empty, so every
        // contains check on it fails.
        if (!tool.waitForFinished(10000))
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Holds the sheet callbacks and the page layouts the tests queue before they trigger a
    // command. count reports how many sheets of a kind have been shown.
    qmtest::ScopedTestPrintPanels panels;
};

// The "+" button's menu has exactly two items: a grid label and a free format.
TEST_F(StockEditorsWindow, TheNewButtonOffersAGridAndAFreeLayout)
{
    EXPECT_EQ(window->newFormatButton()->menu(), window->newFormatMenu());
    ASSERT_EQ(window->newFormatMenu()->actions().size(), 2);
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Custom Label"));
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Tags"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfWidth"), QStringLiteral("1.5"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfHeight"), QStringLiteral("0.75"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberX"), QStringLiteral("5"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QStringLiteral("10"));
        qmtest::clickSheetButton(sheet, QStringLiteral("okButton"));
    });
    newItem(QStringLiteral("New Custom Label..."))->trigger();
    apptest::settle();
    EXPECT_EQ(canvas()->getLabel().name, QStringLiteral("Tags"));
    // A grid of 5 across by 10 down makes 5 × 10 = 50 label flags.
    EXPECT_EQ(canvas()->getEnableLabelFlags().size(), 50);
    // The preview shows the new sheet: its last label lies on the paper.
    window->stockPreview()->repaint();
    // Positions count from 0, so 49 is the last label and must lie wholly on the paper. Position
    // 50 has no rectangle.
    EXPECT_TRUE(window->stockPreview()->pageRect().contains(window->stockPreview()->labelRectAt(49)));
    EXPECT_TRUE(window->stockPreview()->labelRectAt(50).isEmpty());
}

TEST_F(StockEditorsWindow, AFormatIsLaidOutByDraggingTilesFromThePalette)
{
    // The palette drag is written inline here: the same steps as dragTile, for the "Rounded" tile.
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        auto *palette = sheet.findChild<CustomTypesView *>();
        auto *page = sheet.findChild<CustomPageView *>();
        ASSERT_TRUE(palette && page);
        CustomTypeItemView *rounded = nullptr;
        for (CustomTypeItemView *tile : palette->tiles())
            if (tile->designElement() && tile->designElement()->getType() == QStringLiteral("Rounded"))
                rounded = tile;
        ASSERT_TRUE(rounded);
        // The drag the tile starts ends over the sheet, where the user lets go.
        const QPoint target(page->width() / 2, page->height() / 3);
        CustomTypeItemView::dragRunner() = [page, target](QDrag *drag) {
            QDragEnterEvent enter(target, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &enter);
            QDropEvent drop(target, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &drop);
            return Qt::CopyAction;
        };
        QTest::mousePress(rounded, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseMove(rounded, QPoint(70, 70));
        QTest::mouseRelease(rounded, Qt::LeftButton, {}, QPoint(70, 70));
        // One drop makes exactly one shape, and the new shape is selected.
        ASSERT_EQ(page->labels().size(), 1u);
        EXPECT_EQ(page->selectedIndex(), 0);
        // The sheet has the focus: the arrow keys move the new shape at once.
        const double x = page->labels()[0].origin().x();
        // Shift+Right moves the selected shape by 10 in origin units. This works without a
        // setFocus call, because the drop left the focus on the page.
        QTest::keyClick(page, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_NEAR(page->labels()[0].origin().x(), x + 10.0, 1e-3);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Rounded One"));
        // An enabled OK needs both a name and at least one shape, and this sheet has both.
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Format..."))->trigger();
    apptest::settle();
    ASSERT_TRUE(canvas()->getTFormat());
    EXPECT_EQ(canvas()->getTFormat()->name, QStringLiteral("Rounded One"));
    ASSERT_EQ(canvas()->getTFormat()->labels.size(), 1u);
    // The dropped Rounded tile brings a corner radius of 3 with it.
    EXPECT_FLOAT_EQ(canvas()->getTFormat()->labels[0].radiusValue(), 3.0f);
    window->stockPreview()->repaint();
    // intersects is enough here: the test only checks that the new format's label is drawn on the
    // paper.
    EXPECT_TRUE(window->stockPreview()->pageRect().intersects(window->stockPreview()->labelRectAt(0)));
}

TEST_F(StockEditorsWindow, PreviewClicksSkipLabelsAndChangeTheDesign)
{
    chooseCatalogue(QStringLiteral("5160"));
    // The changed flag is cleared first, so that isChanged below proves that the click itself
    // marked the document.
    canvas()->wasChanged(false);
    // The 5160 grid is 3 across by 10 down, which gives 30 flags.
    ASSERT_EQ(canvas()->getEnableLabelFlags().size(), 30);
    clickPreview(4);
    // A flag of 1 means the label is skipped. A plain click on position 4 sets its flag, so 29 of
    // the 30 labels are printed.
    EXPECT_EQ(canvas()->getEnableLabelFlags().at(4), 1);
    EXPECT_TRUE(canvas()->isChanged());
    EXPECT_EQ(canvas()->countPrintedLabels(), 29);
    // Printing starts at label 6 of a sheet used before.
    clickPreview(5, Qt::ControlModifier);
    EXPECT_EQ(canvas()->countPrintedLabels(), 25);
    EXPECT_EQ(canvas()->getEnableLabelFlags().left(6), QByteArray("\1\1\1\1\1\0", 6));
}

TEST_F(StockEditorsWindow, ThePreviewShowsTheStockOnItsOwnPaper)
{
    chooseCatalogue(QStringLiteral("L7160"));
    window->stockPreview()->repaint();
    // L7160 is shown on A4, measured in points: 595.28 × 841.89.
    EXPECT_NEAR(window->stockPreview()->paperSize().width(), 595.28, 0.01);
    EXPECT_NEAR(window->stockPreview()->paperSize().height(), 841.89, 0.01);
    chooseCatalogue(QStringLiteral("5160"));
    window->stockPreview()->repaint();
    // 5160 is shown on Letter: 8.5 in × 72 = 612 points wide.
    EXPECT_NEAR(window->stockPreview()->paperSize().width(), 612.0, 0.01);
    // Page Setup's paper shows at once.
    panels->queuePageLayout(QPageLayout(QPageSize(QPageSize::Legal), QPageLayout::Portrait, QMarginsF()));
    menuItem(QStringLiteral("File"), QStringLiteral("Page Setup..."))->trigger();
    window->stockPreview()->repaint();
    EXPECT_NEAR(window->stockPreview()->paperSize().height(), 1008.0, 0.01);
}

TEST_F(StockEditorsWindow, AFormatIsLaidOutSavedAndChangedThroughTheBrowser)
{
    // Lengths are entered in inches; the format's shapes keep them in millimetres.
    canvas()->setMeasure(QStringLiteral("Inches"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        auto *page = sheet.findChild<CustomPageView *>();
        QPushButton *ok = qmtest::sheetButton(sheet, QStringLiteral("okButton"));
        ASSERT_TRUE(page && ok);
        // A new format starts with OK disabled. It stays disabled after the name is typed, and
        // becomes enabled only when a shape is dropped.
        EXPECT_FALSE(ok->isEnabled()) << "a new format has neither a name nor a shape";
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Media Case"));
        EXPECT_FALSE(ok->isEnabled()) << "a name alone makes no format";
        dragTile(sheet, QStringLiteral("Horizontal"), QPoint(page->width() / 2, page->height() / 4));
        ASSERT_EQ(page->labels().size(), 1u);
        EXPECT_TRUE(ok->isEnabled());

        // The fields show the dropped shape; a width typed in inches is stored in millimetres.
        clickShape(sheet, 0);
        ASSERT_EQ(page->selectedIndex(), 0);
        QLineEdit *width = qmtest::sheetField(sheet, QStringLiteral("tfWidth"));
        EXPECT_TRUE(width->text().endsWith(QStringLiteral(" in"))) << width->text().toStdString();
        qmtest::typeIntoField(sheet, QStringLiteral("tfWidth"), QStringLiteral("4"));
        // 4 in × 25.4 = 101.6 mm is stored, and the field shows the value back in inches with two
        // decimals.
        EXPECT_NEAR(page->labels()[0].widthValue(), 101.6, 1e-3);
        EXPECT_EQ(width->text(), QStringLiteral("4.00 in"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfHeight"), QStringLiteral("2"));

        // Ctrl+D copies it 3 mm right and down; the copy is selected.
        page->setFocus();
        QTest::keyClick(page, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(page->labels().size(), 2u);
        EXPECT_EQ(page->selectedIndex(), 1);
        // The copy is offset by 3 mm on both axes. It is selected, so the arrow keys below move
        // the copy and not the original.
        EXPECT_NEAR(page->labels()[1].xValue() - page->labels()[0].xValue(), 3.0, 1e-3);
        EXPECT_NEAR(page->labels()[1].yValue() - page->labels()[0].yValue(), 3.0, 1e-3);
        // Moved down 2 inches with the arrow key in steps of 20 points, then turned.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(page, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(page, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(page, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(page, Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_Left);
        QTest::keyClick(page, Qt::Key_Left);
        // 3 mm + 120 pt × 25.4 / 72 = 3 + 42.33 ≈ 45.33 mm apart vertically.
        EXPECT_NEAR(page->labels()[1].yValue() - page->labels()[0].yValue(), 3.0 + 120.0 * 25.4 / 72.0, 0.01);
        // 3 mm − 3 pt × 25.4 / 72 = 3 − 1.06 ≈ 1.94 mm apart horizontally.
        EXPECT_NEAR(page->labels()[1].xValue() - page->labels()[0].xValue(), 3.0 - 3.0 * 25.4 / 72.0, 0.01);
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("bnRotate")));
        // Turning swaps the width and the height, so the width becomes the 2 in height: 50.8 mm.
        EXPECT_NEAR(page->labels()[1].widthValue(), 50.8, 1e-3);
        // Turning adds a trailing space to the shape's type name. The edit of "VHSFace" later
        // shows the same.
        EXPECT_EQ(page->labels()[1].getType(), QStringLiteral("Horizontal "));

        // Both deleted with the delete key: nothing is left to confirm.
        QTest::keyClick(page, Qt::Key_Delete);
        EXPECT_EQ(page->labels().size(), 1u);
        EXPECT_TRUE(ok->isEnabled());
        clickShape(sheet, 0);
        // Backspace also deletes. With no shapes left, OK, the shape fields and Duplicate are all
        // disabled.
        QTest::keyClick(page, Qt::Key_Backspace);
        EXPECT_TRUE(page->labels().empty());
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(qmtest::sheetField(sheet, QStringLiteral("tfWidth"))->isEnabled());
        EXPECT_FALSE(qmtest::sheetButton(sheet, QStringLiteral("bnDuplicate"))->isEnabled());
        // Return does not confirm a sheet without shapes either.
        QTest::keyClick(qmtest::sheetField(sheet, QStringLiteral("formatTitle")), Qt::Key_Return);
        EXPECT_TRUE(sheet.isVisible());

        dragTile(sheet, QStringLiteral("VHSFace"), QPoint(page->width() / 2, page->height() / 3));
        // One VHSFace and one Disc are the two shapes that are saved and checked on disk below.
        dragTile(sheet, QStringLiteral("Disc"), QPoint(page->width() / 2, 2 * page->height() / 3));
        ASSERT_EQ(page->labels().size(), 2u);
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Format..."))->trigger();
    apptest::settle();

    // The new format is the canvas's stock, the selected row of the custom list, and on disk.
    ASSERT_TRUE(canvas()->getTFormat());
    // Tab 1 is the custom list. Making a format switches to it.
    EXPECT_EQ(window->stockTabs()->currentIndex(), 1);
    ASSERT_EQ(window->customView()->model()->rowCount(), 1);
    EXPECT_EQ(customRowText(0), QStringLiteral("Media Case"));
    EXPECT_EQ(selectedCustomRow(), 0);
    // A free format gets one flag for each shape: 2.
    EXPECT_EQ(canvas()->getEnableLabelFlags().size(), 2);
    // The file is read back through plistutil, so the name and both type strings are checked as
    // stored on disk.
    const QString onDisk = plistutilText(canvas()->customDataSource()->filePath());
    EXPECT_TRUE(onDisk.contains(QStringLiteral("<string>Media Case</string>"))) << onDisk.toStdString();
    EXPECT_TRUE(onDisk.contains(QStringLiteral("<string>VHSFace</string>")));
    EXPECT_TRUE(onDisk.contains(QStringLiteral("<string>Disc</string>")));

    // Cancel leaves the row as it was.
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Never"));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("cancelButton")));
    });
    clickRow(window->customView(), window->customView()->model()->index(0, 0));
    QTest::mouseClick(editButton(), Qt::LeftButton);
    EXPECT_EQ(customRowText(0), QStringLiteral("Media Case"));
    EXPECT_EQ(canvas()->getTFormat()->name, QStringLiteral("Media Case"));

    // The row edited again in its own panel: the disc's hole widened, the face turned, a new name.
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Custom Format"));
        auto *page = sheet.findChild<CustomPageView *>();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->labels().size(), 2u);
        EXPECT_EQ(qmtest::sheetField(sheet, QStringLiteral("formatTitle"))->text(), QStringLiteral("Media Case"));
        // A click on the disc's ring; its hole is no part of it.
        const TLabelT &disc = page->labels()[1];
        // The point is at the middle of the width and 10% down from the top, which lies on the
        // ring and outside the hole. A click inside the hole would not select the disc.
        const QPointF ring = disc.origin() + QPointF(disc.size().width() / 2.0, disc.size().height() * 0.1);
        QTest::mouseClick(page, Qt::LeftButton, {}, page->viewPoint(ring).toPoint());
        ASSERT_EQ(page->selectedIndex(), 1);
        // A disc shows its radii, not its width and height, and cannot be turned.
        EXPECT_FALSE(qmtest::sheetField(sheet, QStringLiteral("tfWidth"))->isVisible());
        EXPECT_TRUE(qmtest::sheetField(sheet, QStringLiteral("tfInRadius"))->isVisible());
        EXPECT_FALSE(qmtest::sheetButton(sheet, QStringLiteral("bnRotate"))->isEnabled());
        // 0.5 in is 12.7 mm. The check expects a holeValue of 25.4, which is twice that.
        qmtest::typeIntoField(sheet, QStringLiteral("tfInRadius"), QStringLiteral("0.5"));
        EXPECT_NEAR(page->labels()[1].holeValue(), 25.4, 1e-3);
        // Shape 0, the VHSFace, is selected next, because Rotate is disabled while the disc is
        // selected.
        clickShape(sheet, 0);
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("bnRotate")));
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Media Case Turned"));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    QTest::mouseClick(editButton(), Qt::LeftButton);
    apptest::settle();
    // Editing replaces the row in place: there is still one row, now with the new name, and it is
    // still selected.
    ASSERT_EQ(window->customView()->model()->rowCount(), 1);
    EXPECT_EQ(customRowText(0), QStringLiteral("Media Case Turned"));
    EXPECT_EQ(selectedCustomRow(), 0);
    ASSERT_TRUE(canvas()->getTFormat());
    EXPECT_EQ(canvas()->getTFormat()->name, QStringLiteral("Media Case Turned"));
    // The turned face keeps the trailing space after the save.
    EXPECT_EQ(canvas()->getTFormat()->labels[0].getType(), QStringLiteral("VHSFace "));
    EXPECT_NEAR(canvas()->getTFormat()->labels[1].holeValue(), 25.4, 1e-3);
    EXPECT_TRUE(plistutilText(canvas()->customDataSource()->filePath())
                    .contains(QStringLiteral("<string>Media Case Turned</string>")));
}

TEST_F(StockEditorsWindow, ACatalogueStockIsCopiedAndTheCopyChangedThroughTheEditButton)
{
    // Centimeters is chosen, yet the label sheet shows millimetres, as the width check below
    // expects.
    canvas()->setMeasure(QStringLiteral("Centimeters"));
    window->stockTabs()->setCurrentIndex(0);
    // A real click selects the product, so the canvas holds 5160 before the double-click opens the
    // editor.
    clickRow(window->catalogueView(), canvas()->dataSource()->modelIndexByName(QStringLiteral("5160")));
    ASSERT_EQ(canvas()->getLabel().name, QStringLiteral("5160"));

    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Custom Label"));
        // Opened from a catalogue product, the sheet is the grid editor and shows the product's
        // own name.
        EXPECT_EQ(qmtest::sheetField(sheet, QStringLiteral("formatTitle"))->text(), QStringLiteral("5160"));
        // Centimetres are shown as millimetres here: 2 5/8 inches, 66.675 mm held as a float.
        const QString width = qmtest::sheetField(sheet, QStringLiteral("tfWidth"))->text();
        // 2 5/8 in is 66.675 mm exactly. Held as a float, the value can round to either
        // neighbouring hundredth, so both texts are accepted.
        EXPECT_TRUE(width == QStringLiteral("66.67 mm") || width == QStringLiteral("66.68 mm")) << width.toStdString();
        QPushButton *ok = qmtest::sheetButton(sheet, QStringLiteral("okButton"));
        // Counts are whole numbers from 1 to 32767, lengths greater than 0.
        for (const char *refused : {"0", "-3", "40000", "2.5"}) {
            qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QString::fromLatin1(refused));
            EXPECT_FALSE(ok->isEnabled()) << refused;
        }
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QStringLiteral("4"));
        EXPECT_TRUE(ok->isEnabled());
        // A height of 0 is refused. 50 mm is accepted and later shows up as 50 / 25.4 in on the
        // canvas.
        qmtest::typeIntoField(sheet, QStringLiteral("tfHeight"), QStringLiteral("0"));
        EXPECT_FALSE(ok->isEnabled());
        qmtest::typeIntoField(sheet, QStringLiteral("tfHeight"), QStringLiteral("50"));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    // A double-click on a catalogue product opens it in the panel; OK makes a copy.
    QTreeView *catalogue = window->catalogueView();
    // Only the double-click opens the sheet queued above, and the count check below proves that
    // exactly one sheet was shown.
    QTest::mouseDClick(catalogue->viewport(), Qt::LeftButton, {},
                       catalogue->visualRect(canvas()->dataSource()->modelIndexByName(QStringLiteral("5160"))).center());
    apptest::settle();
    EXPECT_EQ(panels->count(qmtest::TestPrintPanels::Sheet), 1);

    // The copy is a custom grid of its own, shown and selected in the custom list.
    EXPECT_EQ(window->stockTabs()->currentIndex(), 1);
    ASSERT_EQ(window->customView()->model()->rowCount(), 1);
    // Accepting an edit of a catalogue product never changes the catalogue. It adds a custom copy
    // whose name has "_custom" added.
    EXPECT_EQ(customRowText(0), QStringLiteral("5160_custom"));
    EXPECT_EQ(selectedCustomRow(), 0);
    EXPECT_EQ(canvas()->getLabel().name, QStringLiteral("5160_custom"));
    EXPECT_EQ(canvas()->getLabel().num_downlabel, 4);
    EXPECT_NEAR(canvas()->getLabel().height, 50.0 / 25.4, 1e-4);
    // 3 across from 5160 and 4 down as typed give 12 flags.
    EXPECT_EQ(canvas()->getEnableLabelFlags().size(), 12);

    // The preview's click rules on the 3 x 4 sheet: Ctrl-click on 5 skips 0 to 4.
    clickPreview(5, Qt::ControlModifier);
    // Ctrl-click on 5 skips positions 0 to 4; the 7 labels from 5 to 11 are printed.
    EXPECT_EQ(canvas()->getEnableLabelFlags(), QByteArray("\1\1\1\1\1\0\0\0\0\0\0\0", 12));
    // A plain click on the skipped position 2 prints it again: 7 + 1 = 8 printed.
    clickPreview(2);
    EXPECT_EQ(canvas()->countPrintedLabels(), 8);
    // Shift-click from the first skipped label through 7.
    clickPreview(7, Qt::ShiftModifier);
    EXPECT_EQ(canvas()->getEnableLabelFlags(), QByteArray("\1\1\1\1\1\1\1\1\0\0\0\0", 12));

    // The copy changed again through the Edit button: it stays one row, with its name.
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        EXPECT_EQ(qmtest::sheetField(sheet, QStringLiteral("formatTitle"))->text(), QStringLiteral("5160_custom"));
        EXPECT_EQ(qmtest::sheetField(sheet, QStringLiteral("tfNumberY"))->text(), QStringLiteral("4"));
        // Changing only the number across leaves the name as it is, so the Edit below updates the
        // same row and adds no new one.
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberX"), QStringLiteral("2"));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    QTest::mouseClick(editButton(), Qt::LeftButton);
    apptest::settle();
    ASSERT_EQ(window->customView()->model()->rowCount(), 1);
    EXPECT_EQ(customRowText(0), QStringLiteral("5160_custom"));
    EXPECT_EQ(canvas()->getLabel().num_label, 2);
    // 2 across × 4 down = 8 flags.
    EXPECT_EQ(canvas()->getEnableLabelFlags().size(), 8);
    // The stored entry is checked as well as the canvas, so the change is known to have reached
    // the custom store and not only the current label.
    const auto *entry = dynamic_cast<const CustomLabel *>(canvas()->customDataSource()->getItem(0));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->getLabel().num_label, 2);
    EXPECT_TRUE(plistutilText(canvas()->customDataSource()->filePath()).contains(QStringLiteral("5160_custom")));
}

} // namespace

// The canvas lays out at most 10,000 labels: the label editor refuses a larger grid with its
// reason, where the user typed it, and a grid that fits the limit is taken.
TEST_F(StockEditorsWindow, TheLabelEditorRefusesMoreLabelsThanTheCanvasLaysOut)
{
    // Lengths are typed in inches: 0.05 in labels with no gaps keep the grid from being refused
    // for its size before its count.
    canvas()->setMeasure(QStringLiteral("Inches"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        auto *message = sheet.findChild<QLabel *>(QStringLiteral("lbMessage"));
        ASSERT_TRUE(message);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Dots"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfWidth"), QStringLiteral("0.05"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfHeight"), QStringLiteral("0.05"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfSpacingX"), QStringLiteral("0"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfSpacingY"), QStringLiteral("0"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberX"), QStringLiteral("200"));
        // 200 × 200 = 40000 labels, which is over the limit of 10,000.
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QStringLiteral("200"));
        EXPECT_EQ(message->text(), QStringLiteral("A sheet holds at most 10,000 labels: make fewer across or down."));
        EXPECT_FALSE(qmtest::sheetButton(sheet, QStringLiteral("okButton"))->isEnabled());
        EXPECT_FALSE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
        // The reason is also set as the tooltip of the field typed last, here the number down.
        EXPECT_EQ(qmtest::sheetField(sheet, QStringLiteral("tfNumberY"))->toolTip(), message->text());
        // 100 x 100 is the most.
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberX"), QStringLiteral("100"));
        EXPECT_FALSE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
        // 100 × 100 = 10000 is exactly at the limit. The message is cleared and the sheet is
        // accepted.
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QStringLiteral("100"));
        EXPECT_TRUE(message->text().isEmpty()) << message->text().toStdString();
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Label..."))->trigger();
    apptest::settle();
    EXPECT_EQ(canvas()->getLabel().name, QStringLiteral("Dots"));
    EXPECT_EQ(canvas()->getEnableLabelFlags().size(), 10000);
    ASSERT_TRUE(canvas()->getTFormat());
    // A grid label also gives a format with one shape for each label: 10000 shapes.
    EXPECT_EQ(canvas()->getTFormat()->labels.size(), 10000u);
}

// Both editors say when the labels reach past the chosen paper, and still take the stock: the
// paper may be changed later.
TEST_F(StockEditorsWindow, BothEditorsWarnOfLabelsPastThePaper)
{
    canvas()->setMeasure(QStringLiteral("Inches"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        auto *message = sheet.findChild<QLabel *>(QStringLiteral("lbMessage"));
        auto *paper = sheet.findChild<QComboBox *>(QStringLiteral("pbPaper"));
        ASSERT_TRUE(message && paper);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Wide"));
        // setCurrentIndex does not emit activated, which Qt sends only for the user's own choice,
        // so the signal is emitted by hand for the editor to act on.
        paper->setCurrentIndex(paper->findData(QStringLiteral("Letter")));
        emit paper->activated(paper->currentIndex());
        // Five rows of 2-inch labels fit 11 inches of letter paper; six do not.
        qmtest::typeIntoField(sheet, QStringLiteral("tfHeight"), QStringLiteral("2"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QStringLiteral("5"));
        EXPECT_TRUE(message->text().isEmpty()) << message->text().toStdString();
        // Six rows of 2 in make 12 in, more than Letter's 11 in. The warning is shown, but OK
        // stays enabled.
        qmtest::typeIntoField(sheet, QStringLiteral("tfNumberY"), QStringLiteral("6"));
        EXPECT_EQ(message->text(), QStringLiteral("The labels reach past the Letter paper."));
        EXPECT_TRUE(qmtest::sheetButton(sheet, QStringLiteral("okButton"))->isEnabled());
        // Legal takes them.
        paper->setCurrentIndex(paper->findData(QStringLiteral("Legal")));
        // Legal's 14 in holds the 12 in of labels, so the warning is cleared.
        emit paper->activated(paper->currentIndex());
        EXPECT_TRUE(message->text().isEmpty()) << message->text().toStdString();
        // Set back to Letter before OK, so the stock is taken while the warning is shown.
        paper->setCurrentIndex(paper->findData(QStringLiteral("Letter")));
        emit paper->activated(paper->currentIndex());
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Label..."))->trigger();
    apptest::settle();
    EXPECT_EQ(canvas()->getLabel().name, QStringLiteral("Wide"));

    // The format editor is checked against the shared paper, A4 here. TearDown resets it again.
    PrintInfo::sharedPrintInfo().setPaper(QPageSize(QPageSize::A4));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        auto *message = sheet.findChild<QLabel *>(QStringLiteral("lbMessage"));
        auto *page = sheet.findChild<CustomPageView *>();
        ASSERT_TRUE(message && page);
        dragTile(sheet, QStringLiteral("Rounded"), QPoint(page->width() / 2, page->height() / 3));
        ASSERT_EQ(page->labels().size(), 1u);
        EXPECT_TRUE(message->text().isEmpty()) << message->text().toStdString();
        // Dragged far to the right, the shape keeps 5 points on the paper: past its edge.
        page->setFocus();
        // 40 Shift+Right steps at 10 each move the shape 400 to the right of its drop point, which
        // is far enough to reach past the A4 edge.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(page, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(message->text(), QStringLiteral("The labels reach past the A4 paper."));
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Off the edge"));
        // Like the label editor, the format editor warns but still accepts the format.
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Format..."))->trigger();
    apptest::settle();
    ASSERT_TRUE(canvas()->getTFormat());
    EXPECT_EQ(canvas()->getTFormat()->name, QStringLiteral("Off the edge"));
}

namespace {

// Every length of a grid stock, in inches.
std::vector<float> stockLengths(const TLabel &label)
{
    // The order of the lengths gives the meaning of i in the "length i" failure message: 0 is the
    // width, 1 the height, 2 the top margin, 3 the left margin, 4 the vertical distance, 5 the
    // horizontal distance, 6 the round value and 7 the hole.
    return {label.width,         label.height,       label.top_margin,  label.left_margin,
            label.vert_distance, label.hor_distance, label.round_param, label.hole};
}

TEST_F(StockEditorsWindow, ASheetTypedInMillimetresComesBackFromItsDocumentAsTyped)
{
    // In millimetres, a mini disc sheet whose figures fall between hundredths of an inch.
    QTest::mouseClick(window->measureButton(), Qt::LeftButton);
    ASSERT_EQ(canvas()->measure(), QStringLiteral("Centimeters"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Mini Discs"));
        // Every length is typed in millimetres, with values that are not whole hundredths of an
        // inch, so rounding to two decimals of an inch would show in the checks below.
        for (const auto &[field, typed] :
             {std::pair{"tfWidth", "78"}, std::pair{"tfHeight", "78"}, std::pair{"tfOutRadius", "39"},
              std::pair{"tfInRadius", "41"}, std::pair{"tfOffsetX", "20.3"}, std::pair{"tfOffsetY", "15.7"},
              std::pair{"tfSpacingX", "8.3"}, std::pair{"tfSpacingY", "5.1"}, std::pair{"tfNumberX", "2"},
              std::pair{"tfNumberY", "3"}})
            qmtest::typeIntoField(sheet, QString::fromLatin1(field), QString::fromLatin1(typed));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Label..."))->trigger();
    apptest::settle();
    const TLabel typed = canvas()->getLabel();
    ASSERT_EQ(typed.name, QStringLiteral("Mini Discs"));
    // The grid label keeps its hole equal to the typed 41 mm, stored in inches.
    EXPECT_NEAR(typed.hole * 25.4, 41.0, 0.01) << "the mini disc keeps the 41 mm hole";
    EXPECT_NEAR(typed.left_margin * 25.4, 20.3, 0.01);

    const QString dir = qmtest::freshDir(QStringLiteral("stock-editors-mm"));
    const QString path = dir + QStringLiteral("/Discs.qkdoc");
    // The save prompt is answered with this path and type 0, and the file must exist after Save
    // As.
    prompts->queueSaveOfType(path, 0);
    menuItem(QStringLiteral("File"), QStringLiteral("Save As..."))->trigger();
    apptest::settle();
    ASSERT_TRUE(QFile::exists(path));

    // Opened where the custom list does not know the sheet (another computer, or the sheet
    // deleted since): the document's own figures are the sheet.
    auto openAgain = [&](const QString &file) {
        CustomDataSource *store = canvas()->customDataSource();
        while (store->count() > 0)
            store->deleteFormat(0);
        menuItem(QStringLiteral("File"), QStringLiteral("New"))->trigger();
        apptest::settle();
        prompts->queuePath(file);
        menuItem(QStringLiteral("File"), QStringLiteral("Open..."))->trigger();
        apptest::settle();
    };
    openAgain(path);
    const TLabel back = canvas()->getLabel();
    EXPECT_EQ(back.name, QStringLiteral("Mini Discs"));
    EXPECT_EQ(back.num_label, 2);
    EXPECT_EQ(back.num_downlabel, 3);
    const std::vector<float> before = stockLengths(typed);
    const std::vector<float> after = stockLengths(back);
    // Each length is compared in millimetres to within 0.01, so a value rounded to hundredths of
    // an inch, which can be off by up to 0.127 mm, would fail.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(double(after[i]) * 25.4, double(before[i]) * 25.4, 0.01) << "length " << i;
    // The last label of the sheet starts where it was typed, not a sum of roundings away.
    EXPECT_NEAR((back.top_margin + 2 * (back.height + back.vert_distance)) * 25.4, 15.7 + 2 * (78 + 5.1), 0.01);

    // A document of before, with lengths of two decimals, still takes the catalogue's exact
    // figures for a stock it names.
    QVariantMap old = PropertyList::readFile(path).toMap();
    QVariantMap label = old.value(QStringLiteral("TLabel")).toList().first().toMap();
    for (const auto &[key, value] :
         {std::pair{"name", "5160"}, std::pair{"width", "2.62"}, std::pair{"height", "1.00"},
          std::pair{"top_m", "0.50"}, std::pair{"left_m", "0.19"}, std::pair{"v_dist", "0.00"},
          std::pair{"h_dist", "0.12"}, std::pair{"round", "0.00"}, std::pair{"hole", "0.00"},
          std::pair{"number", "3"}, std::pair{"number_down", "10"}, std::pair{"shape", "1"}})
        label.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    label.remove(QStringLiteral("label_cell"));
    old.insert(QStringLiteral("TLabel"), QVariantList{label});
    const QString oldPath = dir + QStringLiteral("/Before.qkdoc");
    // Written as a binary property list at a new path, then opened with an empty custom store.
    ASSERT_TRUE(PropertyList::writeFile(oldPath, old, PlistFormat::Binary));
    openAgain(oldPath);
    const TLabel catalogue =
        canvas()->dataSource()->labelTypeAt(canvas()->dataSource()->modelIndexByName(QStringLiteral("5160")))->getLabelStruct();
    EXPECT_EQ(canvas()->getLabel().name, QStringLiteral("5160"));
    // The file says 2.62 while the catalogue holds 2 5/8 in. The exact float match therefore holds
    // only when the catalogue's figures replace the document's.
    EXPECT_FLOAT_EQ(canvas()->getLabel().width, catalogue.width);
    EXPECT_FLOAT_EQ(canvas()->getLabel().left_margin, catalogue.left_margin);
}

} // namespace

namespace {

// The Up and Down keys in a length field step it by the field's increment, as its stepper
// does: a point in inches, from the value just typed.
TEST_F(StockEditorsWindow, UpAndDownKeysStepTheLengthFields)
{
    // In inches, one step is a point: 1/72 in, about 0.0139.
    canvas()->setMeasure(QStringLiteral("Inches"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Keys"));
        QLineEdit *width = qmtest::sheetField(sheet, QStringLiteral("tfWidth"));
        qmtest::typeIntoField(sheet, QStringLiteral("tfWidth"), QStringLiteral("2"));
        width->setFocus();
        QTest::keyClick(width, Qt::Key_Up);
        // 2 + 1/72 = 2.0139, which is shown as 2.01.
        EXPECT_EQ(width->text(), QStringLiteral("2.01 in"));
        QTest::keyClick(width, Qt::Key_Down);
        QTest::keyClick(width, Qt::Key_Down);
        // Two steps down from 2.0139 give 2 − 1/72 = 1.9861, shown as 1.99 and stored as that
        // exact value.
        EXPECT_EQ(width->text(), QStringLiteral("1.99 in"));
        // A value typed and not yet left is where the step starts.
        QLineEdit *top = qmtest::sheetField(sheet, QStringLiteral("tfOffsetY"));
        top->setFocus();
        top->selectAll();
        // "1" is typed without leaving the field, so the first Up starts from 1 and not from the
        // field's previous value.
        QTest::keyClicks(top, QStringLiteral("1"));
        for (int i = 0; i < 36; ++i)
            QTest::keyClick(top, Qt::Key_Up);
        // 1 + 36 × 1/72 = 1.5 in.
        EXPECT_EQ(top->text(), QStringLiteral("1.50 in"));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Label..."))->trigger();
    apptest::settle();
    EXPECT_NEAR(canvas()->getLabel().width, 2.0 - 1.0 / 72.0, 1e-4);
    EXPECT_NEAR(canvas()->getLabel().top_margin, 1.5, 1e-4);

    // The same in the format editor's fields, in points.
    canvas()->setMeasure(QStringLiteral("Points"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        auto *page = sheet.findChild<CustomPageView *>();
        ASSERT_TRUE(page);
        dragTile(sheet, QStringLiteral("Horizontal"), QPoint(page->width() / 2, page->height() / 4));
        ASSERT_EQ(page->labels().size(), 1u);
        clickShape(sheet, 0);
        // In points a step is 1 pt, so two steps from 100 give 102 pt, stored as 102 × 25.4 / 72 ≈
        // 35.98 mm.
        qmtest::typeIntoField(sheet, QStringLiteral("tfWidth"), QStringLiteral("100"));
        QLineEdit *width = qmtest::sheetField(sheet, QStringLiteral("tfWidth"));
        width->setFocus();
        QTest::keyClick(width, Qt::Key_Up);
        QTest::keyClick(width, Qt::Key_Up);
        EXPECT_EQ(width->text(), QStringLiteral("102.00 pt"));
        EXPECT_NEAR(page->labels()[0].widthValue(), 102.0 * 25.4 / 72.0, 1e-3);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Stepped"));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Format..."))->trigger();
    apptest::settle();
    ASSERT_TRUE(canvas()->getTFormat());
    EXPECT_NEAR(canvas()->getTFormat()->labels[0].widthValue(), 102.0 * 25.4 / 72.0, 1e-3);
}

// A stock made while the search text hides it is shown: the search is cleared, and the new
// row is there and chosen.
TEST_F(StockEditorsWindow, AStockMadeWhileASearchHidesItIsShown)
{
    window->stockTabs()->setCurrentIndex(1);
    // The search text is typed on the custom tab, and the canvas's format filter follows it.
    QTest::keyClicks(window->searchField(), QStringLiteral("zzz"));
    apptest::settle();
    ASSERT_EQ(canvas()->getFormatFilter(), QStringLiteral("zzz"));
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Seen"));
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    newItem(QStringLiteral("New Custom Label..."))->trigger();
    apptest::settle();
    // Making the stock clears both the field and the canvas filter, so the new row is shown and
    // selected.
    EXPECT_TRUE(window->searchField()->text().isEmpty());
    EXPECT_TRUE(canvas()->getFormatFilter().isEmpty());
    ASSERT_EQ(window->customView()->model()->rowCount(), 1);
    EXPECT_EQ(customRowText(0), QStringLiteral("Seen"));
    EXPECT_EQ(selectedCustomRow(), 0);

    // The same for a catalogue stock's copy made with the search text on the catalogue.
    window->stockTabs()->setCurrentIndex(0);
    // 5160 is selected before the search is typed, and the search "5160" keeps the product visible
    // in the catalogue.
    clickRow(window->catalogueView(), canvas()->dataSource()->modelIndexByName(QStringLiteral("5160")));
    QTest::keyClicks(window->searchField(), QStringLiteral("5160"));
    apptest::settle();
    panels->queueSheet([](QDialog &sheet) {
        qmtest::presentSheet(sheet);
        EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
    });
    QTreeView *catalogue = window->catalogueView();
    const QModelIndex product = canvas()->dataSource()->modelIndexByName(QStringLiteral("5160"));
    ASSERT_TRUE(product.isValid());
    // A double-click is a click and a second press.
    clickRow(catalogue, product);
    QTest::mouseDClick(catalogue->viewport(), Qt::LeftButton, {}, catalogue->visualRect(product).center());
    apptest::settle();
    // The second sheet shown makes a count of 2: the label made above and this copy.
    ASSERT_EQ(panels->count(qmtest::TestPrintPanels::Sheet), 2);
    EXPECT_TRUE(window->searchField()->text().isEmpty());
    EXPECT_EQ(window->stockTabs()->currentIndex(), 1);
    ASSERT_EQ(window->customView()->model()->rowCount(), 2);
    // The copy need not be row 0, so the row is read through the current selection; with no single
    // selection the text would be empty.
    EXPECT_EQ(customRowText(selectedCustomRow()), QStringLiteral("5160_custom"));
}

// Every command that makes a new stock clears the search text, and then both lists show every
// stock, the one behind the other tab too; and whichever tab the text is typed on, both lists
// follow it. The commands are the items of the "+" menu and Edit of a catalogue row.
TEST_F(StockEditorsWindow, BothListsFollowTheSearchTextAndShowEveryStockOnceANewStockClearsIt)
{
    // Counts the children of every top-level row. Catalogue stocks sit under group rows, so this
    // is the number of stocks shown.
    auto listed = [](QAbstractItemModel *model) {
        int rows = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            rows += model->rowCount(model->index(row, 0));
        return rows;
    };
    QAbstractItemModel *catalogue = window->catalogueView()->model();
    QAbstractItemModel *custom = window->customView()->model();
    const int everyCatalogueStock = listed(catalogue);
    // More than 100 stocks are expected, so that a filter of "5160" hiding some of them can be
    // seen.
    ASSERT_GT(everyCatalogueStock, 100);

    QList<std::pair<QString, std::function<void()>>> commands;
    // Separators are skipped. Each remaining item becomes a command that triggers its action.
    for (QAction *action : window->newFormatMenu()->actions())
        if (!action->isSeparator())
            commands.append({action->text(), [action] { action->trigger(); }});
    // The Edit command clicks 5160 and then double-clicks it, which opens the catalogue product's
    // editor and makes a copy on OK.
    commands.append({QStringLiteral("Edit of a catalogue row"), [this] {
                         window->stockTabs()->setCurrentIndex(0);
                         QTreeView *tree = window->catalogueView();
                         const QModelIndex product = canvas()->dataSource()->modelIndexByName(QStringLiteral("5160"));
                         ASSERT_TRUE(product.isValid());
                         clickRow(tree, product);
                         QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(product).center());
                     }});
    // At least the two "+" items and the catalogue edit are run.
    ASSERT_GE(commands.size(), 3);
    int made = 0;
    for (const auto &[name, run] : commands) {
        SCOPED_TRACE(name.toStdString());
        // Typed on the catalogue, then the Custom tab shown.
        window->stockTabs()->setCurrentIndex(0);
        // keyClicks appends to the field, which is empty here because the previous command cleared
        // it, as checked below.
        QTest::keyClicks(window->searchField(), QStringLiteral("5160"));
        apptest::settle();
        // The filter typed on the catalogue tab must hide some catalogue stocks before the tab is
        // switched.
        ASSERT_LT(listed(catalogue), everyCatalogueStock);
        window->stockTabs()->setCurrentIndex(1);
        apptest::settle();
        // made is captured by value, so each stock gets its own name: Made 0, Made 1 and so on.
        // Only the format sheet has a page; an empty page gets a tile, so that OK is enabled.
        panels->queueSheet([made](QDialog &sheet) {
            qmtest::presentSheet(sheet);
            if (auto *page = sheet.findChild<CustomPageView *>(); page && page->labels().empty())
                dragTile(sheet, QStringLiteral("Horizontal"), QPoint(page->width() / 2, page->height() / 4));
            qmtest::typeIntoField(sheet, QStringLiteral("formatTitle"), QStringLiteral("Made %1").arg(made));
            EXPECT_TRUE(qmtest::clickSheetButton(sheet, QStringLiteral("okButton")));
        });
        run();
        apptest::settle();
        // Each command adds exactly one stock to the custom store.
        ASSERT_EQ(canvas()->customDataSource()->count(), ++made);
        EXPECT_TRUE(window->searchField()->text().isEmpty());
        // Both tabs are shown in turn, to prove that neither list still keeps the old filter.
        for (const int tab : {0, 1}) {
            window->stockTabs()->setCurrentIndex(tab);
            apptest::settle();
            EXPECT_EQ(listed(catalogue), everyCatalogueStock) << "tab " << tab;
            EXPECT_EQ(custom->rowCount(), made) << "tab " << tab;
        }
    }

    // Typed on the Custom tab, the catalogue follows too, and both show all once it is cleared.
    window->stockTabs()->setCurrentIndex(1);
    QTest::keyClicks(window->searchField(), QStringLiteral("zzz"));
    apptest::settle();
    // A filter typed on the custom tab hides every custom stock; the catalogue, checked next,
    // shows none either.
    EXPECT_EQ(custom->rowCount(), 0);
    window->stockTabs()->setCurrentIndex(0);
    apptest::settle();
    EXPECT_EQ(listed(catalogue), 0);
    // Clearing the field lifts the filter from both lists, whichever tab is current.
    window->searchField()->clear();
    window->stockTabs()->setCurrentIndex(1);
    apptest::settle();
    EXPECT_EQ(listed(catalogue), everyCatalogueStock);
    EXPECT_EQ(custom->rowCount(), made);
}

} // namespace
