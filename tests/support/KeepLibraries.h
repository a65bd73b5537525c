#pragma once

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace pellmora::test {

// The GL driver is unloaded when the display connection closes, at the application's end.
// What it still holds is then reachable only through its unmapped globals: LeakSanitizer
// reports it as a leak with no library to name. Kept loaded until the process ends, the
// driver's memory stays reachable, and a leak that remains is one of ours.
inline void KeepLoadedLibrariesUntilExit() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Outside the walk: its lock must not be held while the loader runs.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace pellmora::test
