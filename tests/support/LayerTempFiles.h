#pragma once
// The layer's temporary export files of this process. The folder is shared by every process of the
// user (other tests run beside this one): only the files named after this process's id are ours to
// judge.

#include "core/Utils.h"

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

inline std::vector<std::filesystem::path> layerTemporaryFilesOfThisProcess()
{
    std::vector<std::filesystem::path> ours;
    const std::string folder = zsdk::sdkTempFolder();
    const std::string prefix = std::to_string(::getpid()) + "-";
    std::error_code error;
    if (folder.empty() || !std::filesystem::exists(folder, error))
        return ours;
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
        if (file.path().filename().string().rfind(prefix, 0) == 0)
            ours.push_back(file.path());
    return ours;
}

inline std::size_t layerTemporaryFileCount()
{
    return layerTemporaryFilesOfThisProcess().size();
}

} // namespace testsupport
