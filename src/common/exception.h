#pragma once

#include <stdexcept>
#include <string>

namespace talvino {

// Every failure the program reports is an Exception. Its message is UTF-8
// text, except where it quotes a file path, whose bytes are kept as they are.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message)
        : std::runtime_error(message)
    {}
};

// A silent failure: it ends a handler without any error box.
class EAbort : public Exception {
public:
    EAbort()
        : Exception(std::string())
    {}
};

} // namespace talvino
