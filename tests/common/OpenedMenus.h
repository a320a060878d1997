#pragma once
// A menu item as a person reaches it: through the menus that hold it, each opened on the way.
#include <QAction>
#include <QList>
#include <QMenu>

namespace apptest {

// Opens, as a person does, every menu that holds the item, from the menu bar down: each
// validates its items as it opens (after a change they follow only once control is back in
// the event loop). Returns the item.
inline QAction *opened(QAction *item)
{
    QList<QMenu *> holders;
    for (QAction *inner = item; inner;) {
        QMenu *holder = nullptr;
        for (QObject *object : inner->associatedObjects())
            if ((holder = qobject_cast<QMenu *>(object)))
                break;
        if (!holder || holders.contains(holder))
            break;
        holders.prepend(holder);
        inner = holder->menuAction();
    }
    for (QMenu *menu : std::as_const(holders))
        emit menu->aboutToShow();
    return item;
}

} // namespace apptest
