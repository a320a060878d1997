#pragma once
#include <QTimer>

#include <deque>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillmark {

// What a command lets go of in bulk (the objects of a design it replaces, the history that
// went with them), freed a slice at a time once the command is over, the window answering
// between slices: freeing 10,000 text boxes took longer than New took to save them. What was
// handed over first is freed first; anything left is freed when this goes.
class LaterFreeing
{
public:
    LaterFreeing();
    ~LaterFreeing();
    LaterFreeing(const LaterFreeing &) = delete;
    LaterFreeing &operator=(const LaterFreeing &) = delete;

    // Takes each of `items` (shared pointers, or values such as undo steps), leaving it empty.
    template<class List>
    void take(List &&items)
    {
        static_assert(!std::is_lvalue_reference_v<List>, "the items are handed over");
        for (auto &item : items)
            m_items.push_back(held(std::move(item)));
        items.clear();
        start();
    }
    qsizetype pending() const { return qsizetype(m_items.size()); }

    // Deletes `object` at once; but inside a slice whose time is up, on its thread, it is queued
    // behind the rest: one step of a history can hold the last of 10,000 objects, and freeing
    // that step frees them all. The deleter of what `makeFreedInTurn` makes.
    template<class T>
    static void dispose(T *object)
    {
        if (LaterFreeing *slice = overdueSlice()) {
            // Waiting, it answers nothing: what it would reach may be freed meanwhile.
            if constexpr (requires { object->leaveForGood(); })
                object->leaveForGood();
            slice->m_items.push_back(std::shared_ptr<T>(object));
        } else
            delete object;
    }
    // Frees at once what is left.
    void freeAll();

    // Each slice frees for this long before the window answers again.
    static constexpr qint64 SliceMs = 20;

private:
    template<class T>
    static std::shared_ptr<void> held(std::shared_ptr<T> &&pointer)
    {
        return std::move(pointer);
    }
    template<class T>
    static std::shared_ptr<void> held(T &&value)
    {
        return std::make_shared<std::decay_t<T>>(std::move(value));
    }
    void start();
    void freeSlice();
    static LaterFreeing *overdueSlice();

    std::deque<std::shared_ptr<void>> m_items;
    QTimer m_timer;
};

// A shared object whose deletion a LaterFreeing can put off (see `LaterFreeing::dispose`).
template<class T, class... Args>
std::shared_ptr<T> makeFreedInTurn(Args &&...args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T *object) { LaterFreeing::dispose(object); });
}

} // namespace quillmark
