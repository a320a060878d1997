#include "platform/LaterFreeing.h"

#include <QElapsedTimer>

namespace quillmark {

namespace {

// The slice under way on this thread, and since when.
thread_local LaterFreeing *sliceUnderWay = nullptr;
thread_local const QElapsedTimer *sliceStarted = nullptr;

} // namespace

LaterFreeing *LaterFreeing::overdueSlice()
{
    return sliceUnderWay && sliceStarted->elapsed() >= SliceMs ? sliceUnderWay : nullptr;
}

LaterFreeing::LaterFreeing()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { freeSlice(); });
}

LaterFreeing::~LaterFreeing()
{
    m_timer.stop();
    freeAll();
}

void LaterFreeing::freeAll()
{
    // One at a time, front first: an item freed may hold the last reference to what a later
    // one holds too, and the deque must not be walked while a destructor runs.
    while (!m_items.empty()) {
        std::shared_ptr<void> item = std::move(m_items.front());
        m_items.pop_front();
        item.reset();
    }
}

void LaterFreeing::start()
{
    if (!m_items.empty() && !m_timer.isActive())
        m_timer.start();
}

void LaterFreeing::freeSlice()
{
    QElapsedTimer slice;
    slice.start();
    sliceUnderWay = this;
    sliceStarted = &slice;
    while (!m_items.empty() && slice.elapsed() < SliceMs) {
        std::shared_ptr<void> item = std::move(m_items.front());
        m_items.pop_front();
        item.reset();
    }
    sliceUnderWay = nullptr;
    sliceStarted = nullptr;
    start();
}

} // namespace quillmark
