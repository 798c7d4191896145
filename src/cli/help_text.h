#pragma once

// The texts of talvino-liste --help and --version: German only, whatever
// translation Qt has, and at most 80 columns wide.

namespace talvino {

const char *cliHelpText();
const char *cliVersionText();

} // namespace talvino
