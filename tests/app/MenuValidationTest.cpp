// Which commands the menu bar and tool bar offer: the validation table as a pure function of
// the window's state, table by table, and the same rules kept current in the real window so
// that a shortcut pressed right after a change already meets them.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>

#include "app/AppTestSupport.h"
#include "app/MenuValidation.h"
#include "app/MenuValidator.h"
#include "database/window/DatabaseModeSwitch.h"

using namespace quillmark;

namespace {

// One case of a validation table: the text printed beside the action when it fails, a function
// that changes a default ChromeState into the case, and the enabled and checked results expected
// for it.
struct Row
{
    const char *what;
    // Works on a freshly constructed state, so a lambda that does nothing tests the defaults; only
    // the fields it sets differ from them.
    std::function<void(ChromeState &)> setUp;
    bool enabled;
    // Defaults to false, so rows that give only three values also expect the item to show no check
    // mark.
    bool checked = false;
};

// Runs every row of one action through validateMenuItem with the same tag and title, which default
// to 0 and an empty title. Each row gets its own ChromeState, so nothing one row sets reaches the
// next. For example, "group:" with the row "two loose objects" sets selectedCount to 2 and expects
// enabled true and checked false.
void expectRows(const char *action, const std::vector<Row> &rows, int tag = 0, const QString &title = {})
{
    for (const Row &row : rows) {
        // Built inside the loop, so each row starts again from the defaults.
        ChromeState state;
        row.setUp(state);
        // The action names in the tables are plain ASCII, so reading them as Latin-1 gives the
        // same text.
        const MenuItemState result = validateMenuItem(QString::fromLatin1(action), state, tag, title);
        // Both checks run for every row, so a row that expects an unchecked item also fails if the
        // item comes back checked.
        EXPECT_EQ(result.enabled, row.enabled) << action << ": " << row.what;
        EXPECT_EQ(result.checked, row.checked) << action << ": " << row.what;
    }
}

} // namespace

// A selection of 1 object gives nothing to group; 2 or more loose objects can be grouped; a single
// object already in a group disables Group for the whole selection.
TEST(ValidationTable, GroupNeedsTwoUngroupedObjectsAndUngroupAPlainGroup)
{
    expectRows("group:", {
        {"nothing selected", [](ChromeState &) {}, false},
        {"one object", [](ChromeState &s) { s.selectedCount = 1; }, false},
        {"two loose objects", [](ChromeState &s) { s.selectedCount = 2; }, true},
        {"five loose objects", [](ChromeState &s) { s.selectedCount = 5; }, true},
        {"two, one already grouped", [](ChromeState &s) { s.selectedCount = 2; s.anySelectedInGroup = true; }, false},
    });
    // Ungroup follows groupSelected rather than the count. A group marked as a field keeps it off
    // even with groupSelected set.
    expectRows("ungroup:", {
        {"no group", [](ChromeState &s) { s.selectedCount = 2; }, false},
        {"a group", [](ChromeState &s) { s.selectedCount = 2; s.groupSelected = true; }, true},
        {"a field pair", [](ChromeState &s) { s.groupSelected = true; s.selectedGroupIsField = true; }, false},
    });
}

TEST(ValidationTable, ClipboardCommands)
{
    // With the default tool, Paste needs a design on the clipboard. With tool 3 or tool 2 it is on
    // whatever the clipboard holds.
    expectRows("paste:", {
        {"select tool, no design on the clipboard", [](ChromeState &) {}, false},
        {"select tool, a design on the clipboard", [](ChromeState &s) { s.pasteboardHasDesign = true; }, true},
        {"rectangle tool, nothing on the clipboard", [](ChromeState &s) { s.tool = 3; }, true},
        {"text tool, nothing on the clipboard", [](ChromeState &s) { s.tool = 2; }, true},
    });
    // Delete and Cut share one table. A locked object in the selection turns them off with the
    // default tool, but with tool 2 they stay on.
    for (const char *action : {"delete_:", "cut:"})
        expectRows(action, {
            {"nothing selected", [](ChromeState &) {}, false},
            {"an object", [](ChromeState &s) { s.selectedCount = 1; }, true},
            {"a locked object, select tool", [](ChromeState &s) { s.selectedCount = 2; s.anySelectedLocked = true; }, false},
            {"a locked object, text tool", [](ChromeState &s) { s.selectedCount = 1; s.anySelectedLocked = true; s.tool = 2; }, true},
        });
    // These four need only a selection. A selection of 0 objects turns each of them off.
    for (const char *action : {"copy:", "duplicate:", "replicate:", "centerObject:"})
        expectRows(action, {{"nothing", [](ChromeState &) {}, false},
                            {"an object", [](ChromeState &s) { s.selectedCount = 1; }, true}});
}

TEST(ValidationTable, DocumentCommands)
{
    // Save follows the changed flag alone.
    expectRows("saveDocument:", {{"unchanged", [](ChromeState &) {}, false},
                                 {"changed", [](ChromeState &s) { s.changed = true; }, true}});
    expectRows("undo:", {{"empty history", [](ChromeState &) {}, false},
                         {"a step", [](ChromeState &s) { s.canUndo = true; }, true}});
    // The state allows undo but nothing has been undone, which keeps Redo off: Redo reads canRedo
    // alone, not canUndo.
    expectRows("redo:", {{"nothing undone", [](ChromeState &s) { s.canUndo = true; }, false},
                         {"a step undone", [](ChromeState &s) { s.canRedo = true; }, true}});
    expectRows("exportLabel:", {{"empty design", [](ChromeState &) {}, false},
                                {"an object", [](ChromeState &s) { s.designHasGraphics = true; }, true}});
    // Each of the two flags on its own leaves the sequential export off. It needs both a design
    // with graphics and a current database.
    expectRows("exportSequentialLabel:", {
        {"no database", [](ChromeState &s) { s.designHasGraphics = true; }, false},
        {"empty design", [](ChromeState &s) { s.databaseCurrent = true; }, false},
        {"both", [](ChromeState &s) { s.designHasGraphics = s.databaseCurrent = true; }, true},
    });
    // Graphics elsewhere in the design do not count; Select All needs graphics on the current
    // layer.
    expectRows("selectAll:", {{"other layer only", [](ChromeState &s) { s.designHasGraphics = true; }, false},
                              {"this layer", [](ChromeState &s) { s.layerHasGraphics = true; }, true}});
    // Save Template reads pageHasGraphics, so graphics elsewhere in the design are not enough.
    expectRows("saveTemplate:", {{"nothing on the page", [](ChromeState &s) { s.designHasGraphics = true; }, false},
                                 {"on the page", [](ChromeState &s) { s.pageHasGraphics = true; }, true}});
    // Only stockRowForNew enables New; the default state stands for a category row.
    expectRows("newDocument:", {{"a category row", [](ChromeState &) {}, false},
                                {"a label row", [](ChromeState &s) { s.stockRowForNew = true; }, true}});
    // The default state stands for 100 %, as the first row names it, and keeps the item off. A
    // rawZoom of 2.0 turns it on.
    expectRows("adjustZoom:", {{"at 100 %", [](ChromeState &) {}, false},
                               {"zoomed", [](ChromeState &s) { s.rawZoom = 2.0; }, true}});
    // Each of these is enabled even from an untouched default state.
    for (const char *action : {"print:", "printSequense:", "saveDocumentAs:", "runPageLayout:", "openDocument:",
                               "preferences:", "zoomIn:", "zoomOut:", "visitSite:", "visitSiteSupport:"})
        expectRows(action, {{"always", [](ChromeState &) {}, true}});
    // An action with no rule comes back disabled, even with 3 objects selected.
    expectRows("noSuchCommand:", {{"a command nobody answers", [](ChromeState &s) { s.selectedCount = 3; }, false}});
}

TEST(ValidationTable, TextAndObjectKindCommands)
{
    // Outside disc labels, wrap is off and unchecked even when a plain box wraps. On a disc label
    // it is on once there is at least one plain box. It shows a check when the wrap sum is above
    // 0, as with 2 boxes and a sum of 1.
    expectRows("setTextWrap:", {
        {"address label", [](ChromeState &s) { s.plainBoxes = 1; s.plainBoxWrapSum = 1; }, false, false},
        {"disc, no plain box", [](ChromeState &s) { s.discLabelType = true; }, false, false},
        {"disc, a box not wrapping", [](ChromeState &s) { s.discLabelType = true; s.plainBoxes = 1; }, true, false},
        {"disc, a wrapping box", [](ChromeState &s) { s.discLabelType = true; s.plainBoxes = 2; s.plainBoxWrapSum = 1; }, true, true},
    });
    // The alignment items need exactly one selected object, and it must be a ColorRect or a
    // ColorField. An oval, or two rectangles, turn them off.
    for (const char *action : {"alignCenter:", "alignLeft:", "alignRight:", "alignJustified:"})
        expectRows(action, {
            {"a rectangle", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorRect"; }, true},
            {"a merge field", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorField"; }, true},
            {"an oval", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorOval"; }, false},
            {"two rectangles", [](ChromeState &s) { s.selectedCount = 2; s.firstSelectedClass = "ColorRect"; }, false},
        });
    // A rectangle can raise its baseline at once. A field can do it only while its text is being
    // edited.
    expectRows("raiseBaseline:", {
        {"a rectangle", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorRect"; }, true},
        {"a field, not edited", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorField"; }, false},
        {"a field, edited", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorField"; s.firstSelectedEditing = true; }, true},
    });
    // Table needs both things: a box of class ColorRect, and its text being edited.
    expectRows("setTextTable:", {
        {"an edited box", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorRect"; s.firstSelectedEditing = true; }, true},
        {"an edited oval", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorOval"; s.firstSelectedEditing = true; }, false},
        {"a box not edited", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedClass = "ColorRect"; }, false},
    });
    // The title argument matters here. While text is edited, "Photo" is off and "Company" is on,
    // with the state otherwise the same.
    expectRows("addFieldType:", {{"photo while editing", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedEditing = true; }, false}},
               0, QStringLiteral("Photo"));
    expectRows("addFieldType:", {{"a text field while editing", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedEditing = true; }, true}},
               0, QStringLiteral("Company"));
    // The opposite of the field items: an address block can only be added while no text is being
    // edited.
    expectRows("addAddressBlock:", {{"editing text", [](ChromeState &s) { s.selectedCount = 1; s.firstSelectedEditing = true; }, false},
                                    {"not editing", [](ChromeState &s) { s.selectedCount = 1; }, true}});
    // lockedState -1 stands for a mixed selection and 1 for all locked. Both enable the item; only
    // 1 checks it.
    expectRows("lock:", {{"nothing", [](ChromeState &) {}, false, false},
                         {"mixed", [](ChromeState &s) { s.selectedCount = 2; s.lockedState = -1; }, true, false},
                         {"all locked", [](ChromeState &s) { s.selectedCount = 2; s.lockedState = 1; }, true, true}});
    // Each stacking item reads only its own flag. The opposite flag set alone leaves it off.
    expectRows("bringToFront:", {{"at the top", [](ChromeState &s) { s.canSendToBack = true; }, false},
                                 {"below others", [](ChromeState &s) { s.canBringToFront = true; }, true}});
    expectRows("sendBackward:", {{"at the bottom", [](ChromeState &s) { s.canMoveForward = true; }, false},
                                 {"above others", [](ChromeState &s) { s.canSendBackward = true; }, true}});
}

TEST(ValidationTable, PanelsChecksAndTitles)
{
    // The ruler item is always enabled; its check mark follows rulersVisible.
    expectRows("showHideRuler:", {{"hidden", [](ChromeState &) {}, true, false},
                                  {"shown", [](ChromeState &s) { s.rulersVisible = true; }, true, true}});
    expectRows("snapToGuides:", {{"snapping", [](ChromeState &s) { s.constraining = true; }, true, true}});
    // The check mark is the inverse of sidePanelOpened. Without a side panel the item is off but
    // still shows a check.
    expectRows("showHideGraphicOpt:", {{"no side panel", [](ChromeState &) {}, false, true},
                                       {"panel shown", [](ChromeState &s) { s.sidePanelExists = true; }, true, true},
                                       {"panel away", [](ChromeState &s) { s.sidePanelExists = s.sidePanelOpened = true; }, true, false}});
    // The tag passed in is handed to pageButtonSelected. Tag 2 is the open page, so the item is
    // checked; asked for tag 3 it stays enabled but unchecked.
    expectRows("openProperties:", {{"page 2 open", [](ChromeState &s) { s.pageButtonSelected = [](int tag) { return tag == 2; }; }, true, true}}, 2);
    expectRows("openProperties:", {{"page 2 open, asked for 3", [](ChromeState &s) { s.pageButtonSelected = [](int tag) { return tag == 2; }; }, true, false}}, 3);
    // With no drawer the item is off. When the drawer both exists and is open, it is on and
    // checked.
    expectRows("showHideBarcodeInfo:", {{"no drawer", [](ChromeState &) {}, false, false},
                                        {"drawer open", [](ChromeState &s) { s.maskDrawerExists = s.maskDrawerOpen = true; }, true, true}});
    // For navigate the tag sets the direction. Tag 1 is off when the first row is selected, and on
    // for an empty browser.
    expectRows("navigate:", {{"first row selected", [](ChromeState &s) { s.browserRows = 3; s.firstRowSelected = true; }, false},
                             {"an empty browser", [](ChromeState &) {}, true}}, 1);
    // Tag 2 mirrors tag 1: it is off when the last row is selected and on from the first.
    expectRows("navigate:", {{"first row selected", [](ChromeState &s) { s.browserRows = 3; s.firstRowSelected = true; }, true},
                             {"last row selected", [](ChromeState &s) { s.browserRows = 3; s.lastRowSelected = true; }, false}}, 2);
    // A navigate tag other than 1 or 2 gives a disabled item.
    expectRows("navigate:", {{"another tag", [](ChromeState &) {}, false}}, 7);

    const ChromeState none;
    // The returned title replaces the one passed in: the About title gains an ellipsis, and the
    // Hide title takes the application's name.
    EXPECT_EQ(validateMenuItem(QStringLiteral("runAbout:"), none, 0, QStringLiteral("About Quillmark")).title,
              QStringLiteral("About Quillmark..."));
    EXPECT_EQ(validateMenuItem(QStringLiteral("hide:"), none, 0, QStringLiteral("Hide NewApplication")).title,
              QStringLiteral("Hide Quillmark"));
    // Called without a tag or title, About is still enabled.
    EXPECT_TRUE(validateMenuItem(QStringLiteral("runAbout:"), none).enabled);
}

TEST(ValidationTable, ToolBarItems)
{
    ChromeState s;
    // From a default state the save, print, colour, font and unknown items are all off.
    EXPECT_FALSE(validateToolbarItem(QStringLiteral("SaveDocumentItemIdentifier"), s));
    EXPECT_FALSE(validateToolbarItem(QStringLiteral("Print"), s));
    EXPECT_FALSE(validateToolbarItem(QStringLiteral("Colors"), s));
    EXPECT_FALSE(validateToolbarItem(QStringLiteral("Fonts"), s));
    EXPECT_FALSE(validateToolbarItem(QStringLiteral("SomethingElse"), s));
    // These identifiers are enabled even from the default state.
    for (const char *always : {"Inspector", "ImageMask", "ModeSwitchToolbarItemIdentifier", "FrameToolItemIdentifier",
                               "ZoomToolItemIdentifier", "MeasureItemIdentifier"})
        EXPECT_TRUE(validateToolbarItem(QString::fromLatin1(always), s)) << always;
    // The three flags are set together, so the checks after them show only that save, print and
    // colours are on with all three set.
    s.changed = true;
    s.designHasGraphics = true;
    s.pageBackgroundValid = true;
    EXPECT_TRUE(validateToolbarItem(QStringLiteral("SaveDocumentItemIdentifier"), s));
    EXPECT_TRUE(validateToolbarItem(QStringLiteral("Print"), s));
    EXPECT_TRUE(validateToolbarItem(QStringLiteral("Colors"), s));
    s.selectedCount = 1;
    // Fonts needs the selected object's text to be edited, not just one object selected.
    EXPECT_FALSE(validateToolbarItem(QStringLiteral("Fonts"), s));
    s.firstSelectedEditing = true;
    EXPECT_TRUE(validateToolbarItem(QStringLiteral("Fonts"), s));
    // Every default item is an allowed one.
    for (const QString &identifier : defaultToolbarItemIdentifiers())
        EXPECT_TRUE(allowedToolbarItemIdentifiers().contains(identifier)) << identifier.toStdString();
}

namespace {

// The identifiers of the tool bar's row as the user sees it: a run of buttons of one item (the
// tool matrix, the zoom buttons) is one item.
QStringList toolBarRow(QToolBar *bar)
{
    // Builds the row by folding runs of the same identifier into one entry. Separators are never
    // folded. For example, the tool matrix's buttons side by side give one entry, while two
    // separators in a row give two.
    QStringList row;
    QString previous;
    for (QAction *item : bar->actions()) {
        // Hidden actions are skipped without updating previous, so a run broken only by hidden
        // actions still folds.
        if (!item->isVisible())
            continue;
        QString identifier = item->isSeparator() ? QStringLiteral("Separator")
                                                 : item->property(MenuValidator::identifierProperty()).toString();
        // An action with no identifier still takes a place in the row, marked by its text, so an
        // unexpected button makes the comparison fail rather than vanish.
        if (identifier.isEmpty())
            identifier = QStringLiteral("?") + item->text();
        if (identifier != previous || identifier == QLatin1String("Separator"))
            row.append(identifier);
        previous = identifier;
    }
    return row;
}

// Returns the first action carrying the identifier, hidden or not, or nullptr when none does.
QAction *toolBarItem(QToolBar *bar, const QString &identifier)
{
    for (QAction *item : bar->actions())
        if (item->property(MenuValidator::identifierProperty()).toString() == identifier)
            return item;
    return nullptr;
}

// The keys alone, no menu opened and no turn of the event loop between them, select all
// `count` objects and group them: Group's key finds the item validated for the new selection
// (the items themselves follow once the window has drawn the change), and the item shows it
// no more once it is one group.
void selectAllAndGroupByKeys(apptest::WindowFixture &f, QAction *group, qsizetype count)
{
    // The shortcuts are sent to the canvas, which needs focus for them to reach the window's
    // actions.
    f.canvas()->setFocus();
    QTest::keyClick(f.canvas(), Qt::Key_A, Qt::ControlModifier);
    // An ASSERT here ends only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(f.canvas()->selectedObjects().size(), count);
    // Sent straight after Ctrl+A with no settle, so Group must already see the new selection.
    QTest::keyClick(f.canvas(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(f.canvas()->groups().size(), 1);
    // Once the event loop has turned, the Group item shows that one group cannot be grouped again.
    apptest::settle();
    EXPECT_FALSE(group->isEnabled());
}

} // namespace

TEST(WindowChrome, ToolBarShowsTheDefaultItemsInOrderEnabledByTheDesign)
{
    apptest::WindowFixture f(QStringLiteral("chrome-toolbar"));
    auto *bar = f.window->findChild<QToolBar *>(QStringLiteral("Tools"));
    ASSERT_NE(bar, nullptr);
    // Compares the folded row, in order, with the default identifiers.
    EXPECT_EQ(toolBarRow(bar), defaultToolbarItemIdentifiers());
    QAction *print = toolBarItem(bar, QStringLiteral("Print"));
    QAction *save = toolBarItem(bar, QStringLiteral("SaveDocumentItemIdentifier"));
    QAction *inspector = toolBarItem(bar, QStringLiteral("Inspector"));
    ASSERT_TRUE(print && save && inspector);
    EXPECT_EQ(print->toolTip(), QStringLiteral("Print Document"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save Document"));
    EXPECT_EQ(inspector->toolTip(), QStringLiteral("Object Information"));
    for (QAction *item : {print, save, inspector})
        EXPECT_FALSE(item->icon().isNull()) << item->toolTip().toStdString();
    // With an empty design Print and Save are off; one rectangle drawn turns both on.
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    f.drawRect(QRectF(10, 10, 40, 30));
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(save->isEnabled());
}

TEST(WindowChrome, ShortcutsMeetTheRulesAtOnce)
{
    apptest::WindowFixture f(QStringLiteral("chrome-shortcuts"));
    QAction *group = f.menuItem(QStringLiteral("Arrange"), QStringLiteral("Group"));
    QAction *ungroup = f.menuItem(QStringLiteral("Arrange"), QStringLiteral("Ungroup"));
    QAction *selectAll = f.menuItem(QStringLiteral("Edit"), QStringLiteral("Select All"));
    ASSERT_TRUE(group && ungroup && selectAll);
    // Select All starts off because the new window holds no objects.
    EXPECT_FALSE(selectAll->isEnabled());
    f.drawRect(QRectF(10, 10, 30, 20));
    f.drawRect(QRectF(60, 10, 30, 20));
    EXPECT_TRUE(selectAll->isEnabled());
    // No menu is opened: the keys alone select both and group them.
    ASSERT_NO_FATAL_FAILURE(selectAllAndGroupByKeys(f, group, 2));
    // Grouped already: the same key does nothing more.
    EXPECT_TRUE(ungroup->isEnabled());
    // Group is disabled now, so its key leaves the single group as it is.
    QTest::keyClick(f.canvas(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(f.canvas()->groups().size(), 1);
    // Ctrl+Shift+G ungroups, which leaves no group at all.
    QTest::keyClick(f.canvas(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(f.canvas()->groups().isEmpty());
    apptest::settle();
    // Only after settling does Ungroup go off, as there is nothing left to ungroup.
    EXPECT_FALSE(ungroup->isEnabled());
}

TEST(WindowChrome, PasteFollowsTheToolAndTheClipboard)
{
    apptest::WindowFixture f(QStringLiteral("chrome-paste"));
    // An empty QMimeData holds no design, so Paste starts off with the select tool. The clipboard
    // takes ownership of it.
    QApplication::clipboard()->setMimeData(new QMimeData);
    apptest::settle();
    QAction *paste = f.menuItem(QStringLiteral("Edit"), QStringLiteral("Paste"));
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->isEnabled());
    // Another tool pastes whatever the clipboard holds.
    f.tool(RectsView::RectTool)->trigger();
    apptest::settle();
    EXPECT_TRUE(paste->isEnabled());
    f.tool(RectsView::SelectTool)->trigger();
    apptest::settle();
    EXPECT_FALSE(paste->isEnabled());
    // A copied design makes it usable with the select tool.
    f.drawRect(QRectF(10, 10, 30, 20));
    f.click(QPointF(25, 20));
    // Ctrl+C puts the design on the clipboard, and Paste is enabled without a turn of the event
    // loop.
    QTest::keyClick(f.canvas(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(paste->isEnabled());
    const int before = f.canvas()->getRects().size();
    // Pasting the copied rectangle adds exactly one object.
    QTest::keyClick(f.canvas(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.canvas()->getRects().size(), before + 1);
}

namespace {

// Clipboard contents that count the questions put to them: on X11 each is put to the program
// that copied, and waits for its answer.
class CountingMimeData : public QMimeData
{
public:
    // Mutable because formats and hasFormat are const. Every call to either one counts.
    mutable int asked = 0;
    QStringList formats() const override
    {
        ++asked;
        return QMimeData::formats();
    }
    bool hasFormat(const QString &type) const override
    {
        ++asked;
        return QMimeData::hasFormat(type);
    }
};

// Every menu of the menu bar and its submenus, as they open.
void openEveryMenu(QMenu *menu)
{
    // Only the signals are emitted, so no popup appears. Submenus open between their parent's
    // aboutToShow and aboutToHide, in the order that nesting gives.
    emit menu->aboutToShow();
    for (QAction *item : menu->actions())
        if (item->menu())
            openEveryMenu(item->menu());
    emit menu->aboutToHide();
}

} // namespace

// The clipboard is read once when it changes, never again as a menu opens or the items are
// validated after an edit, a click or a key: a program that copied and hangs would otherwise
// hold the window at every one of them. What it holds still decides Paste.
TEST(WindowChrome, NoMenuAsksTheClipboardAsItOpens)
{
    apptest::WindowFixture f(QStringLiteral("chrome-clipboard-asked"));
    f.drawRect(QRectF(10, 10, 80, 40));
    // Allocated with new because the clipboard takes ownership. The pointer is read only while the
    // clipboard still holds this object.
    auto *text = new CountingMimeData;
    text->setText(QStringLiteral("copied elsewhere"));
    QApplication::clipboard()->setMimeData(text);
    apptest::settle();
    // Reset after settling, so the read the change itself causes is not counted; only later
    // questions are.
    text->asked = 0;

    // Covers the menu bar and the canvas's context menu, and settles so any delayed validation
    // also runs before the count is read.
    auto openEverything = [&f] {
        for (QAction *top : f.window->menuBar()->actions())
            if (top->menu())
                openEveryMenu(top->menu());
        openEveryMenu(f.canvas()->prepareContentMenu());
        apptest::settle();
    };
    f.click(QPointF(50, 30));
    // A key press after the click makes the window validate again, which must not ask the
    // clipboard either.
    QTest::keyClick(f.canvas(), Qt::Key_Right);
    openEverything();
    EXPECT_EQ(text->asked, 0) << "with an object selected";
    // While a text is edited its Paste takes the clipboard's text.
    f.editText(QPointF(50, 30));
    ASSERT_TRUE(f.canvas()->editedObject());
    QTest::keyClick(f.canvas(), Qt::Key_A);
    openEverything();
    EXPECT_EQ(text->asked, 0) << "while a text is edited";
    QAction *paste = f.menuItem(QStringLiteral("Edit"), QStringLiteral("Paste"));
    ASSERT_NE(paste, nullptr);
    // The text read when the clipboard changed still enables Paste while the text is edited.
    EXPECT_TRUE(paste->isEnabled());
    // A change of the clipboard is read, and followed.
    QApplication::clipboard()->setMimeData(new QMimeData);
    apptest::settle();
    openEverything();
    EXPECT_FALSE(paste->isEnabled());
}

TEST(WindowChrome, DatabaseModeKeepsItsOwnMenusAndTheAboutItem)
{
    apptest::WindowFixture f(QStringLiteral("chrome-database"));
    f.drawRect(QRectF(10, 10, 30, 20));
    f.click(QPointF(25, 20));
    QAction *copy = f.menuItem(QStringLiteral("Edit"), QStringLiteral("Copy"));
    ASSERT_TRUE(copy->isEnabled());
    // Switching to tab 1 hides the design and brings in the database mode's own menus.
    f.window->modeSwitch()->switchTabs(1);
    apptest::settle();
    // The clipboard changes while the design is hidden: nothing of it comes back.
    QApplication::clipboard()->setMimeData(new QMimeData);
    apptest::settle();
    // Copy stays off while the design is hidden, even after the clipboard changed.
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(f.menuItem(QStringLiteral("Help"), QStringLiteral("About Quillmark..."))->isEnabled());
    f.window->modeSwitch()->switchTabs(0);
    apptest::settle();
    // Back on the design, the rectangle is still selected, so Copy is on again.
    EXPECT_TRUE(copy->isEnabled());
}

namespace {

// The items of a menu and its submenus that do something when chosen.
void commandItems(QMenu *menu, QList<QAction *> &items)
{
    // Recurses depth first, so submenu items come in menu order. Separators and the entries that
    // only open a submenu are left out.
    for (QAction *item : menu->actions()) {
        if (item->menu())
            commandItems(item->menu(), items);
        else if (!item->isSeparator())
            items.append(item);
    }
}

// Returns the first top-level menu with the exact title, or nullptr when there is none.
QMenu *menuBarMenu(apptest::WindowFixture &f, const QString &title)
{
    for (QAction *top : f.window->menuBar()->actions())
        if (top->menu() && top->menu()->title() == title)
            return top->menu();
    return nullptr;
}

// An item of the menu or one of its submenus, by its title.
QAction *commandItem(apptest::WindowFixture &f, const QString &menu, const QString &title)
{
    // The search covers submenus and needs an exact match of the text. The first match goes
    // through apptest::opened before it is returned.
    QList<QAction *> items;
    if (QMenu *found = menuBarMenu(f, menu))
        commandItems(found, items);
    for (QAction *item : std::as_const(items))
        if (item->text() == title)
            return apptest::opened(item);
    return nullptr;
}

// The same, which the test expects to find.
QAction *expectedItem(apptest::WindowFixture &f, const char *menu, const char *title)
{
    // A missing item fails the test but lets it go on, so the caller must still check the pointer
    // before using it.
    QAction *found = commandItem(f, QString::fromLatin1(menu), QString::fromLatin1(title));
    EXPECT_NE(found, nullptr) << title;
    return found;
}

} // namespace

TEST(WindowChrome, EveryEditArrangeAndFormatItemIsValidatedByTheTable)
{
    apptest::WindowFixture f(QStringLiteral("chrome-menu-walk"));
    int walked = 0;
    // Each command item of these three menus must name an action, and that action must have a rule
    // in the table.
    for (const char *title : {"Edit", "Arrange", "Format"}) {
        QMenu *menu = menuBarMenu(f, QString::fromLatin1(title));
        ASSERT_NE(menu, nullptr) << title;
        QList<QAction *> items;
        commandItems(menu, items);
        for (QAction *item : std::as_const(items)) {
            const QString action = MenuValidator::actionOfItem(item);
            EXPECT_FALSE(action.isEmpty()) << title << " > " << item->toolTip().toStdString() << ": no action";
            EXPECT_TRUE(hasMenuRule(action)) << title << " > " << item->toolTip().toStdString() << ": "
                                             << action.toStdString() << " has no rule";
            ++walked;
        }
    }
    // Edit 9, Arrange 9, Format 11 at least.
    EXPECT_GE(walked, 29);
    // The two items titled "Center" are told apart.
    QAction *centreObject = f.menuItem(QStringLiteral("Arrange"), QStringLiteral("Center"));
    // The Format item is looked up through submenus by commandItem; both items carry the text
    // "Center".
    QAction *centreText = commandItem(f, QStringLiteral("Format"), QStringLiteral("Center"));
    ASSERT_TRUE(centreObject && centreText);
    EXPECT_EQ(MenuValidator::actionOfItem(centreObject), QStringLiteral("centerObject:"));
    EXPECT_EQ(MenuValidator::actionOfItem(centreText), QStringLiteral("alignCenter:"));
}

TEST(WindowChrome, CanvasCommandsFollowTheSelectionInTheMenusAndTheirKeys)
{
    apptest::WindowFixture f(QStringLiteral("chrome-canvas-commands"));
    auto item = [&f](const char *menu, const char *title) { return expectedItem(f, menu, title); };
    QAction *replicate = item("Edit", "Replicate");
    QAction *centre = item("Arrange", "Center");
    QAction *rotate = item("Arrange", "Rotate");
    QAction *lock = item("Arrange", "Lock");
    QAction *showFonts = item("Format", "Show Fonts");
    QAction *bold = item("Format", "Bold");
    QAction *alignLeft = item("Format", "Align Left");
    QAction *table = item("Format", "Table...");
    QAction *remove = item("Edit", "Delete");
    ASSERT_TRUE(replicate && centre && rotate && lock && showFonts && bold && alignLeft && table && remove);
    // As the user sees them: each menu is validated when it opens.
    auto open = [&f] {
        for (const char *title : {"Edit", "Arrange", "Format"})
            emit menuBarMenu(f, QString::fromLatin1(title))->aboutToShow();
    };
    open();
    // With nothing selected, none of these eight items is usable.
    for (QAction *action : {replicate, centre, rotate, lock, showFonts, bold, alignLeft, table})
        EXPECT_FALSE(action->isEnabled()) << action->toolTip().toStdString() << " with nothing selected";

    // One text box: its commands, but no Bold or table until its text is edited.
    f.drawRect(QRectF(20, 20, 80, 40));
    // The select tool comes back after drawing, so the click selects the box instead of drawing
    // again.
    f.tool(RectsView::SelectTool)->trigger();
    f.click(QPointF(60, 40));
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 1);
    open();
    for (QAction *action : {replicate, centre, rotate, lock, showFonts, alignLeft})
        EXPECT_TRUE(action->isEnabled()) << action->toolTip().toStdString() << " with one box";
    EXPECT_FALSE(bold->isEnabled());
    EXPECT_FALSE(table->isEnabled());

    // Lock: checked while locked, and the locked box cannot be deleted; again unlocks.
    EXPECT_FALSE(lock->isChecked());
    lock->trigger();
    apptest::settle();
    const GraphicPtr box = f.canvas()->selectedObjects().first();
    EXPECT_TRUE(box->isLocked());
    open();
    EXPECT_TRUE(lock->isChecked());
    // While the box is locked, Delete is off. The lock counts as a change to the document.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(f.canvas()->isChanged());
    lock->trigger();
    apptest::settle();
    EXPECT_FALSE(box->isLocked());
    open();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_TRUE(remove->isEnabled());

    // Two objects: the quarter turn and the font panel are for one; the key does nothing then.
    f.drawRect(QRectF(20, 80, 80, 40));
    f.tool(RectsView::SelectTool)->trigger();
    f.click(QPointF(60, 40));
    // Shift-click adds the second box, giving 2 selected objects.
    f.click(QPointF(60, 100), Qt::ShiftModifier);
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 2);
    open();
    EXPECT_FALSE(rotate->isEnabled());
    EXPECT_FALSE(showFonts->isEnabled());
    EXPECT_FALSE(alignLeft->isEnabled());
    EXPECT_TRUE(centre->isEnabled());
    f.canvas()->setFocus();
    // Rotate is off for two objects, so its key leaves every angle at 0.
    QTest::keyClick(f.canvas(), Qt::Key_R, Qt::ControlModifier);
    apptest::settle();
    for (const GraphicPtr &graphic : f.canvas()->selectedObjects())
        EXPECT_EQ(graphic->angle(), 0.0f);
    // A click on empty canvas clears the selection; the next click selects only the first box.
    f.click(QPointF(200, 150));
    f.click(QPointF(60, 40));
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 1);
    QTest::keyClick(f.canvas(), Qt::Key_R, Qt::ControlModifier);
    apptest::settle();
    // With one box selected the same key turns it by a quarter turn, to 90 degrees.
    EXPECT_EQ(box->angle(), 90.0f);
}

namespace {

// Every item of the menu bar (submenus too) and of the tool bars as the window shows it: its
// title, whether it is usable, and its check mark.
QStringList shownItems(apptest::WindowFixture &f)
{
    // Gathers the menu bar's command items and every action of every tool bar, hidden ones
    // included. Each becomes one line of text, tooltip, "on" or "off", and "checked", "unchecked"
    // or "-" when the item is not checkable, so two lists are equal only when every item's state
    // is.
    QList<QAction *> items;
    for (QAction *top : f.window->menuBar()->actions())
        if (top->menu())
            commandItems(top->menu(), items);
    for (QToolBar *bar : f.window->findChildren<QToolBar *>())
        items += bar->actions();
    QStringList shown;
    for (const QAction *item : std::as_const(items))
        if (!item->isSeparator())
            shown.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(item->text(), item->toolTip())
                             .arg(item->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"))
                             .arg(item->isCheckable() ? (item->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"))
                                                      : QStringLiteral("-")));
    return shown;
}

} // namespace

// The window validates its items once per key as it goes up through the widgets, once per
// batch of canvas changes, and asks the selection and the stacking once per validation: after
// every edit the items are still what validating them afresh gives, and follow the rules.
TEST(WindowChrome, ItemsAfterEachEditAreWhatAFreshValidationGives)
{
    apptest::WindowFixture f(QStringLiteral("chrome-fresh"));
    auto *validator = f.window->findChild<MenuValidator *>();
    ASSERT_NE(validator, nullptr);
    // Records the items as they stand, validates afresh, and records them again. Any difference
    // means an earlier change left an item stale. Asking for more than 40 lines keeps an empty
    // list from passing.
    auto expectFresh = [&](const char *after) {
        const QStringList shown = shownItems(f);
        ASSERT_GT(shown.size(), 40) << after;
        validator->validate();
        EXPECT_EQ(shown, shownItems(f)) << "after " << after;
    };
    auto item = [&f](const char *menu, const char *title) { return expectedItem(f, menu, title); };
    QAction *selectAll = item("Edit", "Select All");
    QAction *lock = item("Arrange", "Lock");
    QAction *front = item("Arrange", "Bring To Front");
    QAction *back = item("Arrange", "Send To Back");
    QAction *group = item("Arrange", "Group");
    ASSERT_TRUE(selectAll && lock && front && back && group);
    expectFresh("opening");
    EXPECT_FALSE(selectAll->isEnabled());

    // Three boxes, back to front.
    f.drawRect(QRectF(10, 10, 30, 20));
    f.drawRect(QRectF(60, 10, 30, 20));
    f.drawRect(QRectF(110, 10, 30, 20));
    ASSERT_EQ(f.canvas()->getRects().size(), 3);
    f.tool(RectsView::SelectTool)->trigger();
    // The click on empty canvas leaves nothing selected, so the stacking items have nothing to
    // move.
    f.click(QPointF(200, 150));
    expectFresh("drawing");
    EXPECT_TRUE(selectAll->isEnabled());
    EXPECT_FALSE(front->isEnabled());

    // The frontmost box goes no further forward, the backmost no further back.
    f.click(QPointF(125, 20));
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 1);
    expectFresh("a click on the frontmost");
    EXPECT_FALSE(front->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    f.click(QPointF(25, 20));
    expectFresh("a click on the backmost");
    EXPECT_TRUE(front->isEnabled());
    EXPECT_FALSE(back->isEnabled());

    // Locked, then beside an unlocked one: checked, then mixed.
    lock->trigger();
    apptest::settle();
    expectFresh("Lock");
    EXPECT_TRUE(lock->isChecked());
    // Adding the unlocked middle box makes the lock state mixed, which clears the check.
    f.click(QPointF(75, 20), Qt::ShiftModifier);
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 2);
    expectFresh("a second, unlocked box");
    EXPECT_FALSE(lock->isChecked());
    f.click(QPointF(200, 150));
    f.click(QPointF(25, 20));
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 1);
    lock->trigger();
    apptest::settle();
    // The second Lock on the first box unlocks it.
    ASSERT_FALSE(f.canvas()->getRects().first()->isLocked());
    expectFresh("unlocking");
    EXPECT_FALSE(lock->isChecked());

    // The keys: each shortcut meets the items as the key before left them, before any turn
    // of the event loop.
    ASSERT_NO_FATAL_FAILURE(selectAllAndGroupByKeys(f, group, 3));
    apptest::settle();
    expectFresh("Select All and Group by their keys");
    // An arrow key nudges the group; the two Ctrl+Z after it undo first the nudge and then the
    // grouping.
    QTest::keyClick(f.canvas(), Qt::Key_Right);
    apptest::settle();
    expectFresh("a nudge");
    QTest::keyClick(f.canvas(), Qt::Key_Z, Qt::ControlModifier);
    apptest::settle();
    expectFresh("Undo of the nudge");
    QTest::keyClick(f.canvas(), Qt::Key_Z, Qt::ControlModifier);
    apptest::settle();
    ASSERT_TRUE(f.canvas()->groups().isEmpty());
    expectFresh("Undo of the group");
    f.click(QPointF(200, 150));
    ASSERT_TRUE(f.canvas()->selectedObjects().isEmpty());
    expectFresh("a click on the empty canvas");

    // A drag whose steps each change the design: the items follow once the button is let go.
    const QRectF before = f.canvas()->getRects().value(1)->frameBounds();
    f.mouse(QEvent::MouseButtonPress, QPointF(75, 20));
    for (int step = 1; step <= 3; ++step) {
        // Each step moves 5 points right and 8 down. The release at (90, 44) is where the third
        // step already left the box.
        f.mouse(QEvent::MouseMove, QPointF(75 + 5 * step, 20 + 8 * step));
        apptest::settle();
    }
    f.mouse(QEvent::MouseButtonRelease, QPointF(90, 44));
    apptest::settle();
    ASSERT_NE(f.canvas()->getRects().value(1)->frameBounds(), before);
    expectFresh("a drag");

    // Everything deleted: nothing left to select.
    QTest::keyClick(f.canvas(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(f.canvas()->selectedObjects().size(), 3);
    item("Edit", "Delete")->trigger();
    apptest::settle();
    ASSERT_TRUE(f.canvas()->getRects().isEmpty());
    expectFresh("Delete");
    // With no objects left, Select All goes off.
    EXPECT_FALSE(selectAll->isEnabled());
}
