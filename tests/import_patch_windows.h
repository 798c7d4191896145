#pragma once

// A test seam for what wine cannot produce (a drive that is not ready):
// while an ImportPatch lives, the test program's own calls of a function it
// imports from a DLL reach a replacement instead. The program's code is
// linked into the test program, so its calls go through the same import
// table.

#include <windows.h>

#include <cstring>
#include <string_view>

namespace fixtures {

class ImportPatch {
public:
    ImportPatch(const char *function, const void *replacement)
    {
        auto *base = reinterpret_cast<BYTE *>(GetModuleHandleW(nullptr));
        const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
        const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY &imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto *dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
             dll->Name != 0 && !slot_; ++dll) {
            const auto *names = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + dll->OriginalFirstThunk);
            auto *addresses = reinterpret_cast<IMAGE_THUNK_DATA *>(base + dll->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto *name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char *>(name->Name), function) == 0) {
                    slot_ = &addresses->u1.Function;
                    break;
                }
            }
        }
        if (slot_) {
            original_ = *slot_;
            write(reinterpret_cast<ULONG_PTR>(replacement));
        }
    }
    ~ImportPatch()
    {
        if (slot_)
            write(original_);
    }
    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;

    // False when the test program does not import the function.
    bool applied() const { return slot_ != nullptr; }
    // The function itself, for calls the replacement passes on.
    template <typename Function>
    Function original() const
    {
        return reinterpret_cast<Function>(original_);
    }

private:
    void write(ULONG_PTR value)
    {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }

    ULONG_PTR *slot_ = nullptr;
    ULONG_PTR original_ = 0;
};

// While it lives, the test program's searches of drive Q: (its root given
// in any form, "\\\\?\\Q:\\" among them) fail as those of a CD drive without
// its disc: with 21, not ready. Wine has no such drive.
class DriveWithoutDisc {
public:
    static constexpr char Root[] = "Q:\\";

    DriveWithoutDisc()
        : patch_("FindFirstFileExW", reinterpret_cast<const void *>(&search))
    {
        current_ = &patch_;
    }
    ~DriveWithoutDisc() { current_ = nullptr; }
    DriveWithoutDisc(const DriveWithoutDisc &) = delete;
    DriveWithoutDisc &operator=(const DriveWithoutDisc &) = delete;

    bool applied() const { return patch_.applied(); }

private:
    static HANDLE WINAPI search(LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID found, FINDEX_SEARCH_OPS how,
                                LPVOID filter, DWORD flags)
    {
        std::wstring_view path = name;
        if (path.substr(0, 4) == L"\\\\?\\")
            path.remove_prefix(4);
        if (path.size() >= 2 && (path[0] == L'Q' || path[0] == L'q') && path[1] == L':') {
            SetLastError(ERROR_NOT_READY);
            return INVALID_HANDLE_VALUE;
        }
        return current_->original<decltype(&FindFirstFileExW)>()(name, level, found, how, filter, flags);
    }

    static inline ImportPatch *current_ = nullptr;
    ImportPatch patch_;
};

} // namespace fixtures
