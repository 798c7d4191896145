#pragma once

#include <string>

// How talvino-liste says what went wrong, on standard error, and ends with
// its exit status: 1 for a failure, 2 for a wrong call.

namespace talvino {

class EListTargetError;

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// "path: message." with the error box's rule for the dot, and below it
// each line of the failure's cause, as the error box shows them
// (failureText).
std::string failureLine(const std::string &path, const std::string &message, const std::string &cause = {});

// Writes failureLine; returns ExitFailure.
int fail(const std::string &path, const std::string &message, const std::string &cause = {});

// A failure of the list file, named by listFile as given (a very long one
// shortened in the middle), with its cause on the line below. A reader gone ends the program as it ends shell tools,
// without a word, where the caller left SIGPIPE alone; else it is told as
// any write error.
int failListTarget(const std::string &listFile, const EListTargetError &error);

// "path: Zu wenig Arbeitsspeicher." for a failure to get memory, written
// without asking for any.
int failShortOfMemory(const char *path);

// "talvino-liste: problem", then the short usage; returns ExitUsage.
int failUsage(const std::string &problem);

} // namespace talvino
