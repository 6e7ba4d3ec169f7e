#pragma once
// An assignable event: a callback that receives the object that raised it and
// the event's own arguments. Raising an unassigned event does nothing.

#include <functional>
#include <utility>

class QObject;

namespace Orbalog {

/// An assignable event: one handler, called with the object that raised the
/// event and the event's arguments, on the thread that raises it. Raising an
/// unassigned event does nothing; what the handler throws reaches the caller of
/// the operation that raised it.
template<class... Args>
class TEvent
{
public:
    /// The handler's type.
    using Handler = std::function<void(QObject *Sender, Args...)>;

    /// An unassigned event.
    TEvent() = default;
    /// An event with a handler (none when handler is empty).
    TEvent(Handler handler) // NOLINT: assignable like a plain callback
        : FHandler(std::move(handler))
    {}

    /// Replaces the handler (an empty one unassigns the event).
    TEvent &operator=(Handler handler)
    {
        FHandler = std::move(handler);
        return *this;
    }

    /// Whether a handler is assigned.
    explicit operator bool() const noexcept { return static_cast<bool>(FHandler); }
    /// Whether a handler is assigned.
    bool Assigned() const noexcept { return static_cast<bool>(FHandler); }
    /// Unassigns the handler.
    void Clear() noexcept { FHandler = nullptr; }

    /// Fires the event if a handler is assigned.
    void operator()(QObject *Sender, Args... Arguments) const
    {
        if (FHandler)
            FHandler(Sender, Arguments...);
    }

private:
    Handler FHandler;
};

} // namespace Orbalog
