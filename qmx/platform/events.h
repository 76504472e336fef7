// Events and callbacks.
//
// An event is a `std::function` that may be empty; `FireEvent` calls it when
// it is set and does nothing otherwise. Handlers bound to an object are
// lambdas capturing it, or `MethodEvent(obj, &T::Handler)`. Parameters that a
// handler may change (an abort flag, say) are passed as `T&`.
#pragma once

#include <functional>
#include <utility>

namespace qmx {

class TObject;

// Fires `event` with `args` when it is set; an empty event does nothing.
template <class Event, class... Args>
void FireEvent(const Event& event, Args&&... args) {
  if (event) event(std::forward<Args>(args)...);
}

// Binds a member function to its object as an event handler.
template <class T, class R, class... Args>
std::function<R(Args...)> MethodEvent(T* object, R (T::*method)(Args...)) {
  return [object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); };
}

// The basic notification: `Sender` is the object that changed.
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace qmx
