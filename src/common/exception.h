#pragma once

#include <stdexcept>
#include <string>

namespace talvino {

// Every failure the program reports is an Exception. Its message is UTF-8
// text, except where it quotes a file path, whose bytes are kept as they are.
// A failure of the system may also carry its cause, in German, shown on the
// line below the message (failureText); the message stays what it was
// without it, so that whatever reads the first line reads it as before.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message, std::string cause = {})
        : std::runtime_error(message)
        , cause_(std::move(cause))
    {}
    // Empty where the message says all; lines are separated by "\n".
    const std::string &cause() const { return cause_; }

private:
    std::string cause_;
};

// A silent failure: it ends a handler without any error box.
class EAbort : public Exception {
public:
    EAbort()
        : Exception(std::string())
    {}
};

} // namespace talvino
