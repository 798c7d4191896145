#pragma once

#include <QString>

#include <windows.h>

#include <string>

namespace talvino {

// What the drive box shows of a drive, as the system reports it.
struct DriveFacts {
    wchar_t letter = L'C';
    UINT type = DRIVE_UNKNOWN; // as GetDriveTypeW gives it
    std::wstring label; // of a fixed, CD or RAM disk drive
    std::wstring share; // of a network drive (\\server\share); empty when unknown
};

// The system's facts about the drive whose root is root ("C:\"): only
// those its row shows, so that a removable drive's medium is not touched.
DriveFacts driveFacts(const std::wstring &root);

// The row of a drive, in lower case as far as the letter goes:
//   removable drive           "a:"                  (its medium is not touched)
//   fixed, CD or RAM disk     "c: [System]"         (empty brackets without label or medium)
//   network drive             "x: \\server\share"   (just "x:" when the share is unknown)
// Empty for a drive whose type the system cannot tell, which is left out.
QString driveRowText(const DriveFacts &drive);

} // namespace talvino
