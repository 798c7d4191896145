#pragma once

// The texts of talvino-liste --help and --version: German only, whatever
// the locale, and at most 80 columns wide.

namespace talvino {

const char *cliHelpText();
const char *cliVersionText();

} // namespace talvino
