#pragma once

#include <string>
#include <vector>

namespace talvino {

// A row of the drive box. root is the drive's root folder ("C:\"), text what
// the row shows, in lower case as far as the letter goes:
//   removable drive           "a:"                  (its medium is not touched)
//   fixed, CD or RAM disk     "c: [System]"         (empty brackets without label or medium)
//   network drive             "x: \\server\share"   (just "x:" when the share is unknown)
struct DriveRowWin {
    std::wstring root;
    std::wstring text;
};

// The drives Windows reports as present, in letter order. Drives whose type
// the system cannot tell are left out.
std::vector<DriveRowWin> listDrivesWin();

} // namespace talvino
