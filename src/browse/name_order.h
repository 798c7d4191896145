#pragma once

#include <memory>
#include <string>
#include <vector>

struct UCollator;

namespace talvino {

// The order of file and folder names: case-insensitive by the collation
// rules of the user's locale (German where the locale is C or POSIX),
// numbers by value ("Track 2" before "Track 10"), ties broken by the bytes
// of the name so that every run gives the same order. Names that are not
// well-formed UTF-8 collate as if each bad byte were one U+FFFD.
class TNameOrder {
public:
    TNameOrder();
    ~TNameOrder();
    TNameOrder(const TNameOrder &) = delete;
    TNameOrder &operator=(const TNameOrder &) = delete;

    void Sort(std::vector<std::string> &names) const;

    // The ICU locale the order follows, e.g. "de_DE".
    static std::string CollationLocale();

private:
    struct CollatorDeleter {
        void operator()(UCollator *collator) const;
    };
    std::unique_ptr<UCollator, CollatorDeleter> collator_;
};

} // namespace talvino
