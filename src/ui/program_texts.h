#pragma once

#include <QString>

namespace talvino {

// The help and about texts, lines separated by a single CR.
QString helpText();
QString aboutText();

} // namespace talvino
