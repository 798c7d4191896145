#pragma once

namespace talvino {

// Qt wants a runtime folder of the user's own (XDG_RUNTIME_DIR). Started
// without one (by root, su, cron, some launchers) it would say so in English
// on every start and make $TMPDIR/runtime-<user>, which stays behind. Where
// the environment names none, this makes a private one for the run
// (mode 0700, in TMPDIR, else /tmp) and names it in XDG_RUNTIME_DIR, before
// Qt starts; it is removed, with whatever Qt or a library put in it, when the
// program ends: by returning from main, by exit(), and by a signal that ends
// it. Call once, before any thread is started.
void providePrivateRuntimeFolder();

// Removes that folder now, for a way out that runs no exit handlers
// (_Exit); nothing where there is none.
void removePrivateRuntimeFolder();

} // namespace talvino
