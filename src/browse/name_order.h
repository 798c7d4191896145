#pragma once

#include <memory>
#include <string>
#include <vector>

namespace talvino {

// The order of file and folder names: case-insensitive by the collation
// rules of the user's locale (German where the locale is C or POSIX),
// numbers by value ("Track 2" before "Track 10"), ties broken by the bytes
// of the name so that every run gives the same order. Names that are not
// well-formed UTF-8 collate as if each bad byte were one U+FFFD.
// On Windows the collation is always German and ties are broken by the
// name's UTF-16 code units.
class TNameOrder {
public:
    TNameOrder();
    ~TNameOrder();
    TNameOrder(const TNameOrder &) = delete;
    TNameOrder &operator=(const TNameOrder &) = delete;

    void Sort(std::vector<std::string> &names) const;

    // The locale the order follows, e.g. "de_DE".
    static std::string CollationLocale();

private:
    // The system's collator, prepared once for every Sort.
    struct Collator;
    struct CollatorDeleter {
        void operator()(Collator *collator) const;
    };
    std::unique_ptr<Collator, CollatorDeleter> collator_;
};

} // namespace talvino
