#pragma once

#include <string>

namespace talvino {

// Why a file step failed: the second line of its message. A cause is the
// system's own error number (errno on POSIX, GetLastError's on Windows) or,
// below zero and apart from every system's numbers, what the program found
// itself where no call of the system failed. 0 is no cause: the first line
// says all.
namespace cause {
inline constexpr int None = 0;
inline constexpr int Folder = -1; // a folder where a file is meant
inline constexpr int Socket = -2;
inline constexpr int BlockDevice = -3;
inline constexpr int NoFifoReader = -4; // no reader came in time
inline constexpr int AppendOnlyOrImmutable = -5; // chattr +a or +i, the list or its folder
inline constexpr int KernelFile = -6; // proc, sysfs and their kind
inline constexpr int ReadOnlyFile = -7; // no write permission for anyone
inline constexpr int OtherNames = -8; // more hard links than the one named
inline constexpr int NotGivenDescriptor = -9; // not open when the program started
inline constexpr int ReadOnlyDescriptor = -10;
inline constexpr int Changed = -11; // another file stands there since it was checked
inline constexpr int NoName = -12; // an empty name, or one holding a NUL byte
inline constexpr int MountUnknown = -13; // mounted over the name, from where the system does not tell
inline constexpr int ReservedName = -14; // a Windows device or stream name
} // namespace cause

// The German text of a cause, without a final "."; empty for None. A
// system's number without a text of its own reads "Systemfehler N".
std::string causeText(int cause);

// The system's part of causeText, for a number above zero (per system,
// failure_cause_posix.cpp, failure_cause_windows.cpp).
std::string systemErrorText(int error);

} // namespace talvino
