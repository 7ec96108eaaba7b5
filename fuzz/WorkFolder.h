// A folder of the fuzz process's own under the temporary folder, emptied after every input and
// removed at exit, for the parsers that read and write files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

class WorkFolder
{
public:
    WorkFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zentravo-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

    // Removes everything the last input left behind.
    void empty() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

private:
    std::string path_;
};

} // namespace fuzz
