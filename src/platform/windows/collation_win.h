#pragma once

#include <string>
#include <vector>

namespace talvino {

// The order of file and folder names: German collation without regard to
// case, digit runs compared by value ("Track 2" before "Track 10"); names
// the collation finds equal ("a.mp3", "A.mp3") are ordered by their UTF-16
// code units, so every run gives the same order.
// Returns a negative number, 0 (the very same name) or a positive number.
int compareNamesWin(const std::wstring &a, const std::wstring &b);

void sortNamesWin(std::vector<std::wstring> &names);

} // namespace talvino
