#include "browse/mp3_folder.h"

#include "folder_listing_win.h"
#include "common/io_error.h"
#include "utf16.h"

namespace talvino {

namespace {

std::vector<std::string> toUtf8(const std::vector<std::wstring> &names)
{
    std::vector<std::string> converted;
    converted.reserve(names.size());
    for (const std::wstring &name : names)
        converted.push_back(talvino::toUtf8(name));
    return converted;
}

} // namespace

std::vector<std::string> listMp3Files(const std::string &folder, int *error)
{
    const FolderEntriesWin entries = readFolderWin(toUtf16(folder));
    if (error)
        *error = int(entries.error);
    return toUtf8(entries.mp3Files);
}

FolderEntries readFolder(const std::string &folder)
{
    if (folder.empty())
        throw EInOutError(iocode::PathNotFound);
    const FolderEntriesWin entries = readFolderWin(toUtf16(folder));
    if (entries.error != 0)
        throw EInOutError(int(entries.error));
    return {toUtf8(entries.subfolders), toUtf8(entries.mp3Files)};
}

} // namespace talvino
