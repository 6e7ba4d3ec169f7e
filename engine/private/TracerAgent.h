#pragma once
// The engine's foothold in the tracer's thread: it receives the work posted
// there (records handed over by other threads, the flush at the end of an
// event-loop turn) and follows the tracer when it moves to another thread,
// being one of its children. Internal to the engine.

#include <Orbalog/private/TTracerEnginePrivate.h>

#include <QEvent>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <new>

namespace Orbalog {

// The event that carries the posted work. Qt deletes a posted event once it
// is delivered; these come from a small pool shared by every tracer, which
// their delete gives back to, so that posting allocates nothing. A tracer
// has at most one posted at a time (two, briefly, while one is delivered);
// should the pool ever run dry, the heap serves.
class TWorkEvent final : public QEvent
{
public:
    static QEvent::Type Kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    static QEvent *Make()
    {
        for (std::size_t i = 0; i < PoolSize; ++i) {
            if (!Busy[i].exchange(true, std::memory_order_acquire))
                return new (static_cast<void *>(&Pool[i])) TWorkEvent;
        }
        return new TWorkEvent;
    }

    static void *operator new(std::size_t Size) { return ::operator new(Size); }
    static void *operator new(std::size_t, void *Place) noexcept { return Place; }
    static void operator delete(void *Block) noexcept
    {
        const auto *slot = static_cast<const Slot *>(Block);
        if (slot >= Pool && slot < Pool + PoolSize) {
            Busy[static_cast<std::size_t>(slot - Pool)].store(false, std::memory_order_release);
            return;
        }
        ::operator delete(Block);
    }

private:
    TWorkEvent()
        : QEvent(Kind())
    {}

    struct alignas(QEvent) Slot
    {
        unsigned char Bytes[sizeof(QEvent)];
    };
    static constexpr std::size_t PoolSize = 64;
    static inline Slot Pool[PoolSize];
    static inline std::atomic<bool> Busy[PoolSize];
};
static_assert(sizeof(TWorkEvent) == sizeof(QEvent), "a pool slot holds one event");

class TTracerEnginePrivate::Agent : public QObject
{
public:
    Agent(TTracerEnginePrivate &Engine, QObject *Parent)
        : QObject(Parent)
        , FEngine(Engine)
    {}

protected:
    bool event(QEvent *Event) override
    {
        if (Event->type() == TWorkEvent::Kind()) {
            FEngine.DoPostedWork();
            return true;
        }
        if (Event->type() == QEvent::ThreadChange)
            FEngine.ThreadChanging();
        return QObject::event(Event);
    }

private:
    TTracerEnginePrivate &FEngine;
};

} // namespace Orbalog
