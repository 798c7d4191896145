#include "browse/collation_posix.h"

#include "browse/name_order.h"

#include <cstdlib>
#include <new>

namespace talvino {

// The user's locale for collation (LC_ALL, LC_COLLATE, LANG) without its
// codeset or modifier; German where none is set or it is C or POSIX, as the
// program speaks German.
std::string NameOrder::collationLocale()
{
    // The variables that select the collation, strongest first.
    const char *value = nullptr;
    for (const char *variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        value = std::getenv(variable);
        if (value && *value)
            break;
    }
    std::string name = value ? value : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return "de_DE";
    return name;
}

namespace {

// A collator that ICU could not make for want of memory would leave the
// names in byte order without a word: that is a failure, not an order.
void throwWhenOutOfMemory(UErrorCode status)
{
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
}

} // namespace

UCollator *posix::openCollator(const std::string &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(locale.c_str(), &status);
    throwWhenOutOfMemory(status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("de_DE", &status);
        throwWhenOutOfMemory(status);
    }
    if (U_FAILURE(status))
        return nullptr;
    // Canonically equivalent names (composed or decomposed umlauts) are equal.
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Secondary strength ignores case but keeps accents apart.
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        throwWhenOutOfMemory(status);
        return nullptr;
    }
    return collator;
}

} // namespace talvino
