#pragma once
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace quillmark {

// A progress panel shown over the window for a long job can take the keyboard. Made before the
// panel, this gives the keys back, once the panel is gone, to the window that had them: left to
// the window system they could go nowhere, and Undo typed right after a long Cut did nothing.
class KeysBackAfterPanel
{
public:
    KeysBackAfterPanel()
        : m_active(QApplication::activeWindow())
    {
    }
    ~KeysBackAfterPanel()
    {
        if (m_active && m_active->isVisible() && QApplication::activeWindow() != m_active)
            m_active->activateWindow();
    }
    KeysBackAfterPanel(const KeysBackAfterPanel &) = delete;
    KeysBackAfterPanel &operator=(const KeysBackAfterPanel &) = delete;

private:
    QPointer<QWidget> m_active;
};

} // namespace quillmark
