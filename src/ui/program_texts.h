#pragma once

#include <QString>

namespace talvino {

// The help and about texts, lines separated by a single CR.
QString HilfeText();
QString InfoText();

} // namespace talvino
