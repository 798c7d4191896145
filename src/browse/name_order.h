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
class NameOrder {
public:
    NameOrder();
    ~NameOrder();
    NameOrder(const NameOrder &) = delete;
    NameOrder &operator=(const NameOrder &) = delete;

    void sort(std::vector<std::string> &names) const;

    // The locale the order follows, e.g. "de_DE".
    static std::string collationLocale();

private:
    // The system's collator, prepared once for every Sort.
    struct Collator;
    struct CollatorDeleter {
        void operator()(Collator *collator) const;
    };
    std::unique_ptr<Collator, CollatorDeleter> collator_;
};

} // namespace talvino
