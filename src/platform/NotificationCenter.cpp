/*
 * Keeps each observation twice, in call order in one list and grouped by owner in a map, both
 * sharing one record, so an owner's observations are found without walking the list and removing
 * one only marks it. Posting copies out the matching observations before calling any, skips those
 * marked meanwhile and goes on past one that throws. A Withheld raises a count for its name that
 * makes posts of it return at once; nested ones count up and down, and the name is dropped at
 * zero.
 */
#include "platform/NotificationCenter.h"

#include <QtDebug>

#include <algorithm>
#include <exception>

namespace quillmark {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void *owner, const QString &name, Callback callback)
{
    // An empty callback is not kept, so it is never called and never counted.
    if (!callback)
        return;
    auto observer = std::make_shared<Observer>();
    observer->owner = owner;
    observer->name = name;
    observer->callback = std::move(callback);
    // The same owner and name added twice make two observations, and both are called for each
    // post.
    m_byOwner[owner].push_back(observer);
    m_observers.push_back(std::move(observer));
}

void NotificationCenter::removeObserver(const void *owner)
{
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end())
        return;
    for (const auto &o : found->second) {
        o->removed = true;
        ++m_removed;
    }
    m_byOwner.erase(found);
    removeMarked();
}

void NotificationCenter::removeObserver(const void *owner, const QString &name)
{
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end())
        return;
    std::erase_if(found->second, [this, &name](const std::shared_ptr<Observer> &o) {
        if (o->name != name)
            return false;
        o->removed = true;
        ++m_removed;
        return true;
    });
    if (found->second.empty())
        m_byOwner.erase(found);
    removeMarked();
}

void NotificationCenter::removeMarked()
{
    // Compacts only once marked records make half of the list or more: with 10 in the list, the
    // fifth mark (5*2 = 10) sweeps them all and resets the count.
    if (m_removed * 2 < m_observers.size())
        return;
    std::erase_if(m_observers, [](const std::shared_ptr<Observer> &o) { return o->removed; });
    m_removed = 0;
}

void NotificationCenter::post(const QString &name, const void *sender, const QVariantMap &userInfo)
{
    deliver(name, sender, userInfo, nullptr);
}

void NotificationCenter::postTelling(const QString &name, const std::function<void(qsizetype, qsizetype)> &between)
{
    // An empty `between` becomes null, so deliver tests a pointer rather than calling an empty
    // function.
    deliver(name, nullptr, {}, between ? &between : nullptr);
}

void NotificationCenter::deliver(const QString &name, const void *sender, const QVariantMap &userInfo,
                                 const std::function<void(qsizetype, qsizetype)> *between)
{
    // A withheld post is dropped, not queued for later.
    if (const auto held = m_withheld.find(name); held != m_withheld.end() && held->second > 0)
        return;
    // Observers may add or remove observers (themselves included) while they are called: work
    // on a snapshot that keeps each observer alive, and skip those removed in the meantime.
    std::vector<std::shared_ptr<Observer>> targets;
    for (const auto &o : m_observers) {
        if (o->name.isEmpty() || o->name == name)
            targets.push_back(o);
    }
    const Notification notification{name, sender, userInfo};
    const qsizetype of = qsizetype(targets.size());
    qsizetype told = 0;
    for (const auto &o : targets) {
        // `told` also counts observations skipped as removed, so it still reaches `of`, but
        // `between` is not called for those.
        ++told;
        if (o->removed)
            continue;
        try {
            o->callback(notification);
        } catch (const std::exception &e) {
            qWarning("NotificationCenter: observer of %s failed: %s", qPrintable(name), e.what());
        } catch (...) {
            qWarning("NotificationCenter: observer of %s failed", qPrintable(name));
        }
        if (between)
            (*between)(told, of);
    }
}

NotificationCenter::Withheld::Withheld(NotificationCenter &center, const QString &name)
    : m_center(center)
    , m_name(name)
{
    ++m_center.m_withheld[m_name];
}

NotificationCenter::Withheld::~Withheld()
{
    if (--m_center.m_withheld[m_name] <= 0)
        m_center.m_withheld.erase(m_name);
}

} // namespace quillmark
