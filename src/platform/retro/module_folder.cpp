// The folder of the core's own file, asked of the system for the address of this function.
#include "platform/retro/font_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>
#include <system_error>

namespace tarvo::retro {

std::filesystem::path moduleFolder() {
#ifdef _WIN32
    HMODULE module = nullptr;
    // The address lies inside this module, so the handle is the core's and not the front end's.
    // The reference count stays as it was, so there is nothing to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&moduleFolder), &module))
        return {};
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A name that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length means a whole name; the buffer grows 260, 520, 1040.
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    const std::filesystem::path file(name);
#else
    std::error_code error;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    // The loader may report a relative name, and a bare file name would have no parent folder.
    const std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
    if (error) return {};
#endif
    return file.parent_path();
}

}  // namespace tarvo::retro
