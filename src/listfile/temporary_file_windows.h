#pragma once

#include "platform/windows/win32.h"

#include <string>
#include <string_view>

namespace talvino {

// The file a list is written to before it replaces the old one: a new file
// beside the target, shared with nobody, written, flushed to disk and only
// then put in the target's place. While it is written the system deletes
// it when its handle closes, however the program ends; only the commit
// clears that, just before it takes the target's place. Created without a
// security descriptor of its own, it takes the folder's inherited ACL, as
// any new file there. Removed unless committed.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Never opens a file that exists. folder is in its long form and ends
    // in "\"; name is the target's.
    bool create(const std::wstring &folder, std::wstring_view name);

    // The bytes reach the disk before the file may take the target's place.
    bool writeAndFlush(std::string_view bytes);

    // Puts the written file in the target's place: ReplaceFileW where there
    // is a file to replace, which keeps what Windows keeps of it (its ACL,
    // owner, attributes, streams, creation time), else a move. The file must
    // be closed for either, and no longer be deleted on closing.
    bool commit(const std::wstring &target, bool replace);

private:
    windows::Handle file_;
    std::wstring path_;
    bool deleteOnClose_ = false;
};

} // namespace talvino
