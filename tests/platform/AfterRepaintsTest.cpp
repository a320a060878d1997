// Work that follows a change runs after the window has drawn the change and has read its input
// again (a turn of the event loop between), once for all the requests made before it runs.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include "platform/AfterRepaints.h"

using namespace quillmark;

namespace {

// Records each paint as "drawn at N", where N is the event-loop turn count at that moment.
class Drawn : public QWidget
{
public:
    // Both pointers must point at live values before the widget is shown, since paintEvent reads
    // both.
    QStringList *told = nullptr;
    const int *turns = nullptr;

protected:
    void paintEvent(QPaintEvent *) override { told->append(QStringLiteral("drawn at %1").arg(*turns)); }
};

} // namespace

TEST(AfterRepaints, RunsOnceInALaterTurnThanTheRepaintAskedBeforeIt)
{
    QStringList told;
    int turns = 0;
    // The dispatcher emits awake on each turn of the event loop, so turns counts turns.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&turns] { ++turns; });
    Drawn widget;
    widget.told = &told;
    widget.turns = &turns;
    widget.resize(60, 40);
    widget.show();
    QElapsedTimer clock;
    clock.start();
    // Waits up to five seconds for the first paint, so each round starts from a widget already
    // drawn.
    while (told.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents();
    ASSERT_FALSE(told.isEmpty()) << "the widget was never drawn";

    int runs = 0;
    AfterRepaints follow(nullptr, [&] {
        ++runs;
        told.append(QStringLiteral("followed at %1").arg(turns));
    });
    for (int round = 0; round < 2; ++round) {
        told.clear();
        widget.update();
        // Two requests before the run must still give one run, which the size check of two entries
        // confirms.
        follow.request();
        follow.request();
        EXPECT_TRUE(follow.isPending());
        clock.restart();
        while (follow.isPending() && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        ASSERT_EQ(told.size(), 2) << told.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(told[0].startsWith(QStringLiteral("drawn at "))) << told.join(QStringLiteral(", ")).toStdString();
        // Word 2 of "drawn at 3" is "3".
        const int drawnAt = told[0].section(QLatin1Char(' '), 2).toInt();
        const int followedAt = told[1].section(QLatin1Char(' '), 2).toInt();
        // A larger count proves at least one awake between the paint and the run.
        EXPECT_GT(followedAt, drawnAt) << "in the turn that drew the change";
    }
    // One run per round despite two requests each.
    EXPECT_EQ(runs, 2);
}
