#pragma once
#include <QObject>
#include <QTimer>

#include <functional>

namespace quillmark {

// Runs its work once, in a turn of the event loop after the repaints asked for so far: the
// window draws a change, reads its input again, and only then follows it with work that walks
// every selected object (the inspector's controls, the menu items). A zero timer started by
// the change would be due in the very turn that draws it, and both would hold the window
// together. Requests that come before the work runs are answered by that one run.
class AfterRepaints : public QObject
{
public:
    AfterRepaints(QObject *parent, std::function<void()> work);

    void request();
    // YES from a request until its work has run.
    bool isPending() const;

protected:
    bool event(QEvent *event) override;

private:
    std::function<void()> m_work;
    QTimer m_timer;
    bool m_posted = false;
};

} // namespace quillmark
