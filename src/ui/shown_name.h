#pragma once

#include <QString>

namespace talvino {

// A file or folder name as the window's lists and boxes show it. Names may
// hold any character but "/" (on Windows any but a few), and some of them
// would hide or rearrange what is seen: CR and LF break the row, TAB leaves
// a gap, a right-to-left override turns "x\u202Eevil.mp3" into what looks
// like "xmp3.live". Those are made visible, so that the name shown has the
// characters of the one on disk in their order and ends as it ends:
// - C0 controls and DEL as their pictures (U+2400 to U+2421: "␍", "␊", "␉")
//   where the application's font (or a fallback of it) can draw them, else
//   as their code ("<U+000D>"), so that they never all look alike;
// - other controls (U+0080 to U+009F), the line and paragraph separators
//   and the bidirectional marks, embeddings, overrides and isolates as
//   their code ("<U+202E>").
// Everything else, letters of any script and U+FFFD for bytes that are not
// UTF-8 among them, is left as it is.
QString visibleName(const QString &name);

} // namespace talvino
