#pragma once
// The temporary files of this process's exports: an export writes its download and its file beside
// its target, under hidden names with the process id in them
// (".<name>.<origin>-<pid>-0x<handle>.part.<ext>"). Other processes may write into the same folder:
// only the files named after this process's id are ours to judge.

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

inline std::vector<std::filesystem::path> exportTemporaryFilesIn(const std::string& folder)
{
    std::vector<std::filesystem::path> ours;
    const std::string mark = "-" + std::to_string(::getpid()) + "-0x";
    std::error_code error;
    if (folder.empty() || !std::filesystem::exists(folder, error))
        return ours;
    for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = file.path().filename().string();
        if (name.rfind('.', 0) == 0 && name.find(mark) != std::string::npos &&
            name.find(".part.") != std::string::npos)
            ours.push_back(file.path());
    }
    return ours;
}

inline std::size_t exportTemporaryFileCount(const std::string& folder)
{
    return exportTemporaryFilesIn(folder).size();
}

} // namespace testsupport
