#pragma once

#include <unicode/ucol.h>

#include <string>

namespace talvino::posix {

// ICU's collator for locale, or for German where ICU has no rules of that
// locale, set up as the name order wants it. Null where ICU fails otherwise:
// the names then keep the order of their bytes. Throws std::bad_alloc when
// ICU is short of memory.
UCollator *openCollator(const std::string &locale);

} // namespace talvino::posix
