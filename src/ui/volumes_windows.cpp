#include "ui/volumes.h"

#include "drives_win.h"
#include "utf16.h"

#include <cwctype>

namespace talvino {

std::vector<Volume> mountedVolumes()
{
    // The drives as Windows reports them, in letter order, each with its
    // own row text.
    std::vector<Volume> volumes;
    for (const DriveRowWin &drive : listDrivesWin())
        volumes.push_back({toUtf8(drive.root), QString::fromStdWString(drive.text)});
    return volumes;
}

int volumeIndexOf(const std::vector<Volume> &volumes, std::string_view folder)
{
    // A folder is on the drive whose root ("C:\") begins its path; drive
    // letters are the same in either case.
    std::wstring path = toUtf16(folder);
    if (path.empty() || path.back() != L'\\')
        path += L'\\';
    const auto lower = [](wchar_t c) { return std::towlower(wint_t(c)); };
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::wstring root = toUtf16(volumes[i].rootPath);
        if (root.empty() || root.size() > path.size())
            continue;
        bool holds = true;
        for (std::size_t k = 0; k < root.size() && holds; ++k)
            holds = lower(root[k]) == lower(path[k]);
        if (holds)
            return int(i);
    }
    return -1;
}

} // namespace talvino
