#include "platform/AfterRepaints.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace quillmark {

namespace {

const QEvent::Type RepaintsPassed = QEvent::Type(QEvent::registerEventType());

} // namespace

AfterRepaints::AfterRepaints(QObject *parent, std::function<void()> work)
    : QObject(parent)
    , m_work(std::move(work))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_work)
            m_work();
    });
}

void AfterRepaints::request()
{
    if (isPending())
        return;
    m_posted = true;
    // Qt asks for a repaint with a posted event of low priority, which comes before any
    // posted after it at that priority: this one arrives once the repaint is done, and the
    // timer it starts is due only at the turn after.
    QCoreApplication::postEvent(this, new QEvent(RepaintsPassed), Qt::LowEventPriority);
}

bool AfterRepaints::isPending() const
{
    return m_posted || m_timer.isActive();
}

bool AfterRepaints::event(QEvent *event)
{
    if (event->type() != RepaintsPassed)
        return QObject::event(event);
    m_posted = false;
    m_timer.start();
    return true;
}

} // namespace quillmark
