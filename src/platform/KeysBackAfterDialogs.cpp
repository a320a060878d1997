#include "platform/KeysBackAfterDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace quillmark {

namespace {

bool isDialog(const QWidget *widget)
{
    return widget->isWindow() && (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Sheet);
}

// A window shown that is not a dialog, a menu or a tip: the main window.
QWidget *shownMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Window)
            return widget;
    return nullptr;
}

} // namespace

void KeysBackAfterDialogs::install()
{
    static QPointer<KeysBackAfterDialogs> installed;
    if (installed || !qApp)
        return;
    installed = new KeysBackAfterDialogs(qApp);
    qApp->installEventFilter(installed);
}

bool KeysBackAfterDialogs::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto *dialog = static_cast<QWidget *>(watched);
    if (!isDialog(dialog))
        return false;
    if (event->type() == QEvent::Show) {
        QWidget *active = QApplication::activeWindow();
        m_before.insert(dialog, active != dialog ? active : nullptr);
        return false;
    }
    QPointer<QWidget> back = m_before.take(dialog);
    if (!back && dialog->parentWidget())
        back = dialog->parentWidget()->window();
    if (!back)
        back = shownMainWindow();
    if (!back || back == dialog)
        return false;
    // At the next turn, once the window system has told where the keys went: only when they
    // went nowhere, or stayed with a window no longer shown, and no other dialog now waits.
    QTimer::singleShot(0, back, [back] {
        const QWidget *active = QApplication::activeWindow();
        const QWidget *modal = QApplication::activeModalWidget();
        if (!back || !back->isVisible() || active == back || (active && active->isVisible())
            || (modal && modal != back && modal->isVisible()))
            return;
        back->activateWindow();
    });
    return false;
}

} // namespace quillmark
