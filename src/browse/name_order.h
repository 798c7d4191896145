#pragma once

#include <memory>
#include <string>
#include <vector>

namespace talvino {

// The order of file and folder names: case-insensitive by German collation
// rules or those of the user's locale, numbers by value ("Track 2" before
// "Track 10"), names the collation finds equal ordered by their code units,
// so that every run gives the same order. Each system's choice of rules is
// described with its code.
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
    // The system's collator, prepared once and used by every call of sort.
    struct Collator;
    struct CollatorDeleter {
        void operator()(Collator *collator) const;
    };
    std::unique_ptr<Collator, CollatorDeleter> collator_;
};

} // namespace talvino
