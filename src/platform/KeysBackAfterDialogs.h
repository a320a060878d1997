#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillmark {

// Without a window manager nobody gives the keyboard back when a dialog or an alert closes:
// the window system hands it to no window, and the keys typed next (Select All after the
// alert that an Open shows) do nothing until a click. Installed on the application, this gives
// the keys, once a dialog is gone, to the window that had them before it, or else to the
// window it stood over. With a window manager that has already done so, it does nothing.
class KeysBackAfterDialogs : public QObject
{
public:
    // Once for the application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    // The window that had the keys when each dialog showed; dialogs are compared by address
    // only, never reached through it.
    QHash<const QWidget *, QPointer<QWidget>> m_before;
};

} // namespace quillmark
