#pragma once

#include "ui/talvino_application.h"

#include <exception>

namespace talvino {

// Binds an event handler so that whatever it throws goes to the application
// object's error box instead of unwinding through Qt. Handlers themselves
// catch nothing.
template <class Object, class... Args>
auto handler(Object *object, void (Object::*method)(Args...))
{
    return [object, method](Args... args) {
        try {
            (object->*method)(args...);
        } catch (...) {
            Application::instance()->handleException(std::current_exception());
        }
    };
}

} // namespace talvino
