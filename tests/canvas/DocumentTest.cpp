// The design document: its stored form read by an independent reader, reopening, damaged and
// misnamed files, failed writes, New and the clipboard.
#include <QApplication>
#include <QCoreApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "canvas/CanvasTestSupport.h"
#include "common/TestPrompts.h"
#include "objects/Group.h"
#include "objects/ObjectFactory.h"
#include "platform/PropertyList.h"

using namespace quillmark;

namespace {

// Returns an empty array when the file cannot be opened, so a missing or unreadable file compares
// as empty instead of stopping the test; the failed-write test checks for a non-empty result
// before it relies on the bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate makes the file hold exactly the given bytes even when a file of that name exists
// already. The ASSERT_TRUE only returns from this helper, as gtest's fatal assertions do in a void
// function, so the calling test goes on after a failed open.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Each test gets reset defaults under "document", the object kinds registered, an empty
// "documents" directory, a new canvas and scripted prompts that stand in for every panel and
// alert.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvastest::freshDefaults(QStringLiteral("document"));
        registerObjectKinds();
        dir = qmtest::freshDir(QStringLiteral("documents"));
        fixture = std::make_unique<canvastest::CanvasFixture>();
        // The outlets are copied, the draw-by-type checkbox member is wired in, and the copy is
        // handed back, because the view keeps its outlets by value.
        RectsView::Outlets outlets = view()->outlets();
        outlets.cbDrawByType = &drawByTypeBox;
        view()->setOutlets(outlets);
        // Building the fixture may leave undo actions behind; clearing them lets tests expect an
        // empty history or a specific undo name.
        view()->undoManager()->removeAllActions();
    }

    // The pointer is owned by the fixture and stays valid only while the fixture lives.
    RectsView *view() { return fixture->view.get(); }

    // A design of three objects, two of them grouped.
    void makeDesign()
    {
        // Objects a and b are grouped and c gets a red fill, so a reopened design can be checked
        // for frames, the colour and one group of the first two objects.
        auto a = fixture->add(QRectF(10, 10, 40, 20));
        auto b = fixture->add(QRectF(60, 10, 30, 30));
        auto c = fixture->add(QRectF(10, 50, 80, 20));
        c->setFillColor(QColor(200, 10, 10));
        view()->selectRect(a);
        view()->selectRect(b);
        view()->group();
        view()->clearSelection();
        // Closing the event group ends the build-up as its own undo step, so later edits in a test
        // form separate steps.
        view()->undoManager()->closeEventGroup();
    }

    // The path is queued as the save panel's answer, so save() takes it without a real dialog.
    // EXPECT_TRUE rather than ASSERT lets the path come back even when the save fails.
    QString saveAs(const QString &name)
    {
        const QString path = dir + QLatin1Char('/') + name;
        prompts->queuePath(path);
        EXPECT_TRUE(view()->save());
        return path;
    }

    // Counts every alert titled "Open Document:" that has been shown so far. The count is
    // cumulative, so the bad-files test compares it with a running total that grows by one for
    // each refused file.
    int openFailures()
    {
        int count = 0;
        for (const auto &call : prompts.prompts().calls())
            if (call.kind == qmtest::TestPrompts::Alert && call.title == QLatin1String("Open Document:"))
                ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the fixture and its view go first, before the
    // checkbox it points to and before the prompts it may still call.
    qmtest::ScopedTestPrompts prompts;
    QString dir;
    QCheckBox drawByTypeBox;
    std::unique_ptr<canvastest::CanvasFixture> fixture;
};

// The saved bytes begin with the binary property-list header. They are then turned into XML by the
// separate plistutil program and read back, so the keys and value types are checked by a reader
// outside the program.
TEST_F(DocumentTest, SavedDocumentHasTheKeysAndFormsAnIndependentReaderSees)
{
    makeDesign();
    const QString path = saveAs(QStringLiteral("Design.qkdoc"));
    const QByteArray data = readAll(path);
    ASSERT_TRUE(data.startsWith("bplist00"));
    EXPECT_FALSE(view()->isChanged());
    EXPECT_EQ(view()->getFilePath(), path);
    EXPECT_EQ(view()->windowTitleText(), QStringLiteral("Quillmark::Design.qkdoc"));

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
    // The test needs plistutil on the PATH and fails here when it is missing.
    ASSERT_FALSE(tool.isEmpty());
    const QString xmlPath = dir + QStringLiteral("/Design.xml");
    QProcess process;
    process.start(tool, {QStringLiteral("-i"), path, QStringLiteral("-o"), xmlPath, QStringLiteral("-f"), QStringLiteral("xml")});
    // Allows the converter up to 60000 ms before the test gives up.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0);
    const QByteArray xml = readAll(xmlPath);
    ASSERT_TRUE(xml.contains("<key>ObjectsList</key>"));
    const QVariantMap dict = PropertyList::fromData(xml).toMap();

    QStringList keys = dict.keys();
    // DocumentVersion is dropped before the comparison so that the key list is the same with or
    // without it; the other seven keys must match exactly.
    keys.removeAll(QStringLiteral("DocumentVersion"));
    // Sorting makes the check independent of the order of the dictionary's keys.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"DrawByType", "GroupsList", "Measurements", "ObjectsList", "OrientationKey",
                                 "QuillmarkDocPreview", "TLabel"}));
    // Three objects and one group, as made by makeDesign.
    EXPECT_EQ(dict.value("ObjectsList").toList().size(), 3);
    EXPECT_EQ(dict.value("GroupsList").toList().size(), 1);
    EXPECT_EQ(dict.value("Measurements").toString(), QStringLiteral("Inches"));
    // The XML form keeps the value kinds: DrawByType is text, the orientation an integer, read
    // back as a 64-bit one, and the preview raw data.
    EXPECT_EQ(dict.value("DrawByType").typeId(), QMetaType::QString);
    EXPECT_EQ(dict.value("OrientationKey").typeId(), QMetaType::LongLong);
    EXPECT_EQ(dict.value("QuillmarkDocPreview").typeId(), QMetaType::QByteArray);

    const QVariantList labels = dict.value("TLabel").toList();
    ASSERT_EQ(labels.size(), 1);
    QVariantMap label = labels.first().toMap();
    // take() removes label_cell and name from the map, so the rest can be compared whole: the cell
    // flags must be ten zero bytes and the name may be any string.
    EXPECT_EQ(label.take("label_cell").toByteArray(), QByteArray(10, '\0'));
    EXPECT_EQ(label.take("name").typeId(), QMetaType::QString);
    // Every other label field is stored as text: measures with four decimals such as "4.0000",
    // counts and switches as plain digits.
    const QVariantMap expected = {{"width", "4.0000"},  {"height", "2.0000"}, {"top_m", "0.1500"}, {"left_m", "0.1500"},
                                  {"v_dist", "0.2000"}, {"h_dist", "0.2000"}, {"number", "2"},      {"number_down", "5"},
                                  {"units", "1"},       {"deleted", "0"},     {"round", "0.0000"},  {"hole", "0.0000"},
                                  {"shape", "1"}};
    EXPECT_EQ(label, expected);
}

TEST_F(DocumentTest, ReopensToTheSameDesignWithAnEmptyHistory)
{
    makeDesign();
    const QString path = saveAs(QStringLiteral("Round.qkdoc"));
    // The old objects are kept alive by this list, so their frames and colours can still be read
    // after New and Open replace the design.
    const GraphicList before = view()->getRects();

    // The design was just saved and is unchanged, so New shows no alert here and none is queued.
    view()->newDocument();
    EXPECT_TRUE(view()->getRects().isEmpty());
    EXPECT_TRUE(view()->groups().isEmpty());
    EXPECT_FALSE(view()->undoManager()->canUndo());
    EXPECT_EQ(view()->windowTitleText(), QStringLiteral("Quillmark::Untitled"));

    ASSERT_TRUE(view()->open(path));
    {
        const GraphicList after = view()->getRects();
        ASSERT_EQ(after.size(), before.size());
        // Objects are compared by index, so the reopened design must keep the saved stacking
        // order.
        for (int i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i]->frameBounds(), before[i]->frameBounds()) << i;
            EXPECT_EQ(after[i]->fillColor(), before[i]->fillColor()) << i;
        }
        ASSERT_EQ(view()->groups().size(), 1);
        // The group must hold the first two reopened objects, the ones makeDesign grouped.
        EXPECT_EQ(view()->groups().first()->getObjects(), (GraphicList{after[0], after[1]}));
    }
    EXPECT_FALSE(view()->isChanged());
    EXPECT_FALSE(view()->undoManager()->canUndo());
    EXPECT_EQ(view()->getFilePath(), path);
    EXPECT_TRUE(RectsView::recentDocuments().contains(path));

    // The design an Open or a New replaces is freed once the command is over, with what its
    // history holds: a deleted object and the objects of an edit.
    const auto replacedIsFreed = [this](const std::function<void()> &replace) {
        std::vector<std::weak_ptr<ColorRect>> design;
        for (const GraphicPtr &graphic : view()->getRects())
            design.push_back(graphic);
        view()->selectAll();
        view()->moveSelectedGraphicsByPoint(QPointF(3, 4));
        view()->undoManager()->closeEventGroup();
        // The last object is deleted, so after this only the history still holds it.
        view()->selectRect(view()->getRects().last());
        view()->delete_();
        view()->undoManager()->closeEventGroup();
        replace();
        const auto freed = [&design] {
            return std::all_of(design.cbegin(), design.cend(), [](const auto &graphic) { return graphic.expired(); });
        };
        // Up to 100 turns of the event loop let deferred deletions run, stopping early once every
        // watched object has expired.
        for (int turn = 0; turn < 100 && !freed(); ++turn)
            QCoreApplication::processEvents();
        EXPECT_TRUE(freed());
    };
    // An ASSERT inside the lambda only leaves the lambda, so a failed Open still reaches the freed
    // check.
    replacedIsFreed([&] { ASSERT_TRUE(view()->open(path)); });
    replacedIsFreed([&] {
        // The edits left the document changed, so New shows an alert first; the queued
        // second-button answer lets it go on and return true.
        prompts->queueAlert(Prompts::SecondButton);
        ASSERT_TRUE(view()->newDocument());
    });
}

TEST_F(DocumentTest, BadFilesShowTheOpenAlertAndLeaveTheDesign)
{
    makeDesign();
    const QString good = saveAs(QStringLiteral("Good.qkdoc"));
    const QByteArray data = readAll(good);

    // The same valid bytes under an upper-case extension; the test requires this file to be
    // refused too.
    const QString upper = dir + QStringLiteral("/Upper.QKDOC");
    writeAll(upper, data);
    QVariantMap bad = PropertyList::fromData(data).toMap();
    // An empty label list, so there is no label to read.
    bad.insert(QStringLiteral("TLabel"), QVariantList{});
    const QString emptyLabel = dir + QStringLiteral("/EmptyLabel.qkdoc");
    writeAll(emptyLabel, PropertyList::toData(bad));
    QVariantMap counts = PropertyList::fromData(data).toMap();
    QVariantMap label = counts.value("TLabel").toList().first().toMap();
    // A label count of 100000 in an otherwise sound label.
    label.insert(QStringLiteral("number"), QStringLiteral("100000"));
    counts.insert(QStringLiteral("TLabel"), QVariantList{label});
    const QString hugeCount = dir + QStringLiteral("/Huge.qkdoc");
    writeAll(hugeCount, PropertyList::toData(counts));
    QVariantMap objects = PropertyList::fromData(data).toMap();
    // ObjectsList holds a string where a list is expected.
    objects.insert(QStringLiteral("ObjectsList"), QStringLiteral("not a list"));
    const QString badObjects = dir + QStringLiteral("/Objects.qkdoc");
    writeAll(badObjects, PropertyList::toData(objects));
    // Objects of kinds no version of the program made: nothing of the design could be shown.
    QVariantMap unknownKinds = PropertyList::fromData(data).toMap();
    QVariantList strangers;
    for (QVariant entry : unknownKinds.value(QStringLiteral("ObjectsList")).toList()) {
        QVariantMap object = entry.toMap();
        object.insert(QStringLiteral("Class"), QStringLiteral("ColorHologram"));
        strangers.append(object);
    }
    // An entry whose Class is an integer rather than a name.
    strangers.append(QVariantMap{{QStringLiteral("Class"), qint64(7)}});
    unknownKinds.insert(QStringLiteral("ObjectsList"), strangers);
    const QString unknown = dir + QStringLiteral("/Unknown.qkdoc");
    writeAll(unknown, PropertyList::toData(unknownKinds));
    const QString damaged = dir + QStringLiteral("/Damaged.qkdoc");
    // Only the first half of the saved bytes, so the property list is cut short.
    writeAll(damaged, data.left(data.size() / 2));
    // The objects are read one at a time: one that is no object, after sound ones, still
    // refuses the whole design before anything changes.
    QVariantMap lastBad = PropertyList::fromData(data).toMap();
    QVariantList entries = lastBad.value(QStringLiteral("ObjectsList")).toList();
    entries.append(QStringLiteral("not an object"));
    lastBad.insert(QStringLiteral("ObjectsList"), entries);
    const QString badEntry = dir + QStringLiteral("/Entry.qkdoc");
    writeAll(badEntry, PropertyList::toData(lastBad));
    // This path is never written, so opening it finds no file.
    const QString missing = dir + QStringLiteral("/Missing.qkdoc");

    // The design is marked changed so each refused open can be seen to leave the flag alone.
    view()->wasChanged(true);
    const GraphicList design = view()->getRects();
    int failures = 0;
    for (const QString &path : {upper, emptyLabel, hugeCount, badObjects, unknown, damaged, badEntry, missing}) {
        EXPECT_FALSE(view()->open(path)) << path.toStdString();
        EXPECT_EQ(openFailures(), ++failures) << path.toStdString();
        // The pointers are compared, so the very same objects must remain, not copies read back.
        EXPECT_EQ(view()->getRects(), design);
        EXPECT_EQ(view()->groups().size(), 1);
        // A refused open keeps the path of the last saved file.
        EXPECT_EQ(view()->getFilePath(), good);
        EXPECT_TRUE(view()->isChanged());
    }
    EXPECT_EQ(prompts->last().title, QStringLiteral("Open Document:"));
}

TEST_F(DocumentTest, FailedWriteShowsTheSaveAlertAndKeepsTheOldFile)
{
    makeDesign();
    // A name that leaves no room for the temporary file beside it.
    const QString path = saveAs(QString(245, QLatin1Char('n')) + QStringLiteral(".qkdoc"));
    const QByteArray old = readAll(path);
    ASSERT_FALSE(old.isEmpty());
    // A fourth object gives the second save new content; comparing the bytes afterwards shows that
    // the old file was not touched.
    fixture->add(QRectF(0, 0, 5, 5));
    view()->wasChanged(true);
    EXPECT_FALSE(view()->save());
    EXPECT_EQ(prompts->last().title, QStringLiteral("Could not save Document!"));
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(view()->isChanged());

    // The command that asked for the save stops with it.
    prompts->queueAlert(Prompts::FirstButton);
    EXPECT_FALSE(view()->newDocument());
    EXPECT_EQ(view()->getRects().size(), 4);
    prompts->queueAlert(Prompts::FirstButton);
    // Quitting is refused in the same way when its save fails.
    EXPECT_FALSE(view()->applicationShouldTerminate());
}

TEST_F(DocumentTest, CancelledSavePanelSavesNothing)
{
    makeDesign();
    view()->wasChanged(true);
    // The save panel is answered with Cancel, so save() returns false, no path is set and the
    // document stays changed.
    prompts->queueCancel();
    EXPECT_FALSE(view()->save());
    EXPECT_TRUE(view()->getFilePath().isEmpty());
    EXPECT_TRUE(view()->isChanged());
}

TEST_F(DocumentTest, ClipboardRoundTripAndDuplicate)
{
    makeDesign();
    const GraphicList design = view()->getRects();
    view()->selectRect(design[2]);
    view()->copy();
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // Copy puts the object on the clipboard under the program's own format, as a binary property
    // list.
    ASSERT_TRUE(mime->hasFormat(QStringLiteral("Quillmark Graphic Format")));
    EXPECT_TRUE(mime->data(QStringLiteral("Quillmark Graphic Format")).startsWith("bplist00"));

    // Closing the group before and after the paste makes the paste a separate undo step, named
    // "Paste".
    view()->undoManager()->closeEventGroup();
    view()->paste();
    view()->undoManager()->closeEventGroup();
    ASSERT_EQ(view()->getRects().size(), 4);
    // The pasted object is appended last, at the same frame as the copied one with no offset, and
    // becomes the only selection.
    const auto pasted = view()->getRects().last();
    EXPECT_EQ(pasted->frameBounds(), design[2]->frameBounds());
    EXPECT_EQ(pasted->fillColor(), design[2]->fillColor());
    EXPECT_EQ(view()->selectedObjects(), GraphicList{pasted});
    EXPECT_EQ(view()->undoManager()->undoActionName(), QStringLiteral("Paste"));

    view()->duplicate();
    view()->undoManager()->closeEventGroup();
    ASSERT_EQ(view()->getRects().size(), 5);
    // Duplicate moves its copy by 5 in each direction: the frame (10, 50, 80, 20) becomes (15, 55,
    // 80, 20).
    EXPECT_EQ(view()->getRects().last()->frameBounds(), design[2]->frameBounds().translated(5, 5));

    view()->cut();
    view()->undoManager()->closeEventGroup();
    // Cut removes one object and undo restores it.
    EXPECT_EQ(view()->getRects().size(), 4);
    view()->undo();
    EXPECT_EQ(view()->getRects().size(), 5);

    // Foreign clipboard content changes nothing.
    auto *foreign = new QMimeData;
    // The data starts with the property-list header but does not parse, and pasting it must leave
    // the five objects as they are.
    foreign->setData(QStringLiteral("Quillmark Graphic Format"), QByteArray("bplist00 broken"));
    QGuiApplication::clipboard()->setMimeData(foreign);
    view()->paste();
    EXPECT_EQ(view()->getRects().size(), 5);
}

TEST_F(DocumentTest, ReaderEdgeCases)
{
    makeDesign();
    const QString good = saveAs(QStringLiteral("Edge.qkdoc"));
    const QVariantMap stored = PropertyList::fromData(readAll(good)).toMap();
    // The label in use before any case, for the check that an "Unknown" label keeps the current
    // stock.
    const TLabel current = view()->getLabel();

    // Each case edits a copy of the stored dictionary, writes it to its own file, opens it, and
    // then runs its check.
    struct Case
    {
        const char *name;
        std::function<void(QVariantMap &)> change;
        std::function<void()> check;
    };
    // labelOf copies the first label entry; setLabel replaces the label list with a one-entry list
    // holding the given label.
    auto labelOf = [](QVariantMap &dict) { return dict.value("TLabel").toList().first().toMap(); };
    auto setLabel = [](QVariantMap &dict, const QVariantMap &label) { dict.insert("TLabel", QVariantList{label}); };
    const QList<Case> cases = {
        {"no DrawByType opens with draw by type on",
         [](QVariantMap &d) { d.remove("DrawByType"); },
         [&] { EXPECT_TRUE(view()->drawByType()); }},
        {"the label Unknown keeps the current stock",
         [&](QVariantMap &d) {
             QVariantMap l = labelOf(d);
             // With the name "Unknown", the width of 9.00 given here must not replace the current
             // label's width.
             l.insert("name", "Unknown");
             l.insert("width", "9.00");
             setLabel(d, l);
         },
         [&] { EXPECT_EQ(view()->getLabel().width, current.width); }},
        {"a longer label_cell fills the flags and its rest is ignored",
         [&](QVariantMap &d) {
             QVariantMap l = labelOf(d);
             l.insert("name", "Unknown");
             // Forty bytes of 1 where ten are expected; only the first ten become the label flags.
             l.insert("label_cell", QByteArray(40, '\1'));
             setLabel(d, l);
         },
         [&] { EXPECT_EQ(view()->getEnableLabelFlags(), QByteArray(10, '\1')); }},
        {"landscape swaps the label's sides and margins",
         [&](QVariantMap &d) {
             // An orientation of 1 must open in landscape, which checks the fixture's landscape
             // box, and keep the label named "Sideways".
             d.insert("OrientationKey", qint64(1));
             QVariantMap l = labelOf(d);
             l.insert("name", "Sideways");
             l.insert("width", "3.00");
             l.insert("height", "1.00");
             l.insert("top_m", "0.50");
             l.insert("left_m", "0.25");
             setLabel(d, l);
         },
         [&] {
             EXPECT_TRUE(fixture->landscape.isChecked());
             EXPECT_EQ(view()->getLabel().name, QStringLiteral("Sideways"));
         }},
    };
    int index = 0;
    for (const Case &c : cases) {
        // Each case starts from the unchanged stored dictionary, so the changes of one case never
        // carry into the next.
        QVariantMap dict = stored;
        c.change(dict);
        const QString path = dir + QStringLiteral("/case%1.qkdoc").arg(index++);
        writeAll(path, PropertyList::toData(dict));
        // The assertion comes before SCOPED_TRACE, so the case name is streamed onto it directly.
        ASSERT_TRUE(view()->open(path)) << c.name;
        SCOPED_TRACE(c.name);
        c.check();
        // Whatever is changed in the label, all three objects are still read.
        EXPECT_EQ(view()->getRects().size(), 3);
    }
}

TEST_F(DocumentTest, GroupsListHoldsOnlyGroupsOfTheGivenGraphics)
{
    makeDesign();
    const GraphicList design = view()->getRects();
    // Only the ungrouped third object is passed, so GroupsList is present but empty; with all
    // three objects it holds the one group.
    const QVariantMap some = view()->drawDocumentDictionaryForGraphics({design[2]});
    EXPECT_TRUE(some.contains("GroupsList"));
    EXPECT_TRUE(some.value("GroupsList").toList().isEmpty());
    const QVariantMap all = view()->drawDocumentDictionaryForGraphics(design);
    EXPECT_EQ(all.value("GroupsList").toList().size(), 1);
}

TEST_F(DocumentTest, DeleteRemovesUnlockedObjectsAsOneStep)
{
    makeDesign();
    const GraphicList design = view()->getRects();
    // The locked object must survive a delete of a selection that holds all three.
    design[2]->setLocked(true);
    for (const auto &graphic : design)
        view()->selectRect(graphic);
    // Closing the group keeps the selection apart from the delete, so the delete is one undo step
    // named "Remove Object".
    view()->undoManager()->closeEventGroup();
    view()->delete_();
    view()->undoManager()->closeEventGroup();
    EXPECT_EQ(view()->getRects(), GraphicList{design[2]});
    EXPECT_EQ(view()->undoManager()->undoActionName(), QStringLiteral("Remove Object"));
    view()->undo();
    // Undo puts the two objects back in their old places in the order.
    EXPECT_EQ(view()->getRects(), design);
}

TEST_F(DocumentTest, SaveAsByType)
{
    makeDesign();
    QList<int> written;
    QStringList paths;
    // The writer records each export's type and path and reports success without writing anything.
    view()->saveAsWriter = [&](int type, const QString &path) {
        written.append(type);
        paths.append(path);
        return true;
    };
    view()->wasChanged(true);
    // Panel choice 1 is PDF; the writer is called with a type one above the panel index, so 1, 3
    // and 2 arrive as 2, 4 and 3.
    prompts->queueSaveOfType(dir + QStringLiteral("/Sheet.pdf"), 1);
    EXPECT_TRUE(view()->saveDocumentAs());
    // The type is a choice of the panel's pop-up, one filter each.
    ASSERT_EQ(prompts->last().kind, qmtest::TestPrompts::SaveFileOfType);
    const QList<Prompts::FileType> types = prompts->last().types;
    ASSERT_EQ(types.size(), 4);
    QStringList names;
    for (const Prompts::FileType &type : types)
        names.append(type.name);
    EXPECT_EQ(names, (QStringList{"Quillmark Document", "PDF", "EPS", "TIFF"}));
    EXPECT_EQ(types.at(0).extensions, QStringList{"qkdoc"});
    EXPECT_EQ(types.at(1).extensions, QStringList{"pdf"});
    EXPECT_EQ(types.at(2).extensions.first(), QStringLiteral("ps"));
    EXPECT_EQ(types.at(3).extensions.first(), QStringLiteral("tiff"));
    // The panel opens with the document type, index 0, selected.
    EXPECT_EQ(prompts->last().preselectedType, 0);
    EXPECT_TRUE(view()->isChanged());
    // An export does not give the document a file path.
    EXPECT_TRUE(view()->getFilePath().isEmpty());

    prompts->queueSaveOfType(dir + QStringLiteral("/Sheet.tiff"), 3);
    EXPECT_TRUE(view()->saveDocumentAs());
    EXPECT_FALSE(view()->isChanged());
    EXPECT_TRUE(view()->getFilePath().isEmpty());
    // A bare name takes the chosen type's extension.
    prompts->queueSaveOfType(dir + QStringLiteral("/Sheet"), 2);
    EXPECT_TRUE(view()->saveDocumentAs());
    EXPECT_EQ(written, (QList<int>{2, 4, 3}));
    EXPECT_EQ(paths.last(), dir + QStringLiteral("/Sheet.ps"));

    view()->wasChanged(true);
    // Choice 0 saves the document itself: the bare name becomes Copy.qkdoc, the file is written as
    // a binary property list, the path is set and the changed flag clears.
    prompts->queueSaveOfType(dir + QStringLiteral("/Copy"), 0);
    EXPECT_TRUE(view()->saveDocumentAs());
    EXPECT_EQ(view()->getFilePath(), dir + QStringLiteral("/Copy.qkdoc"));
    EXPECT_TRUE(readAll(view()->getFilePath()).startsWith("bplist00"));
    EXPECT_FALSE(view()->isChanged());
    EXPECT_EQ(prompts->last().title, QStringLiteral("Save Quillmark Document As:"));

    // Without the printing code only the design is offered.
    view()->saveAsWriter = nullptr;
    prompts->queueSaveOfType(dir + QStringLiteral("/Only"), 0);
    EXPECT_TRUE(view()->saveDocumentAs());
    EXPECT_EQ(prompts->last().types.size(), 1);
    // Cancelled: nothing written.
    EXPECT_FALSE(view()->saveDocumentAs());
}

} // namespace
