#pragma once
// Writes the video of a download into a file: a container chosen by the file's extension (".avi",
// ".mp4", ".mkv") through libavformat, or the raw access units for any other name.

#include "zwire/Wire.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zstandin {

class FileWriter
{
public:
    explicit FileWriter(std::string path);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Adds a video frame; the first one must be a key frame (others before it are skipped). False
    // when the file cannot be written.
    bool addVideo(const zwire::MediaHeader& header, const std::uint8_t* data, std::size_t size);
    // Completes the file; false when it could not be completed (it is removed then).
    bool finish();
    // Removes a file that was not completed.
    void discard();

private:
    struct Muxer;
    std::string path_;
    std::unique_ptr<Muxer> muxer_;
    bool failed_ = false;
};

} // namespace zstandin
