// Time of the layer's remux of a 1080p, 5-minute raw H.264 download into AVI, against
// `ffmpeg -c copy` of the same file in the same run. The input is made with the ffmpeg program:
// ten seconds encoded once and repeated (a raw stream restarts cleanly at each key frame).
//   bench_remux [--minutes N] [--runs N]
#include "export/Remux.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Runs a program without a shell; true when it exits with 0.
bool runProgram(std::vector<std::string> args)
{
    // The child becomes the program and the parent waits for it, so a caller that times this call
    // also pays for the fork and the program's start-up.
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit ends the child without running the parent's exit
        // handlers or flushing its copied stdio buffers a second time.
        _exit(127);
    }
    int status = 0;
    // A failed fork gives -1 and stops at the first test, so waitpid is never called with -1,
    // which would wait for any child. A program ended by a signal counts as a failure too.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool makeInput(const fs::path& folder, int minutes, const fs::path& input)
{
    const fs::path segment = folder / "segment.h264";
    // One key frame per 25 pictures and no B-frames, so each copy of the segment starts on a key
    // frame and needs nothing from the copy before it.
    if (!runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25",
                     "-t", "10", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-bf", "0",
                     segment.string()}))
        return false;
    std::ifstream in(segment, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    // Six ten-second copies make a minute: 5 minutes are 30 copies, or 7500 frames at 25 per
    // second.
    for (int i = 0; i < minutes * 6; ++i)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Keeps the fastest run, the one least disturbed by other load. The first failed run ends the
// measurement with -1, which callers must check before they use the time.
template <typename F> double bestSeconds(int runs, F&& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!work())
            return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    int minutes = 5;
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--minutes") == 0)
            minutes = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // mkdtemp writes the chosen name over the X characters, so the string must be writable, and it
    // holds the real folder only after the call succeeds.
    std::string pattern = (fs::temp_directory_path() / "bench-remux-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const fs::path folder(pattern);
    const fs::path input = folder / "download.h264";
    std::printf("making a 1080p %d-minute H.264 input with ffmpeg...\n", minutes);
    if (!makeInput(folder, minutes, input)) {
        std::fprintf(stderr, "could not make the input (is ffmpeg installed?)\n");
        fs::remove_all(folder);
        return 1;
    }
    const double megabytes = static_cast<double>(fs::file_size(input)) / 1e6;

    const fs::path layerOut = folder / "layer.avi";
    const fs::path ffmpegOut = folder / "ffmpeg.avi";
    const double layer =
        bestSeconds(runs, [&] { return zsdk::remuxToFile(input.string(), layerOut.string()).ok; });
    // This time includes starting the ffmpeg process, while the layer's remux runs inside this
    // one. The -y option lets each run overwrite the previous output; without it the second run
    // would not replace the file.
    const double ffmpeg = bestSeconds(runs, [&] {
        return runProgram(
            {"ffmpeg", "-v", "error", "-y", "-i", input.string(), "-c", "copy", ffmpegOut.string()});
    });
    std::printf("input: %.1f MB, %d frames\n", megabytes, minutes * 60 * 25);
    std::printf("layer remux to avi:    %8.3f s (best of %d)\n", layer, runs);
    std::printf("ffmpeg -c copy to avi: %8.3f s (best of %d)\n", ffmpeg, runs);
    // Either time is -1 after a failure, and then no ratio is printed and the exit code is 1.
    // Missing the goal itself does not change the exit code.
    if (layer > 0 && ffmpeg > 0)
        std::printf("ratio layer/ffmpeg:    %8.2f (goal <= 1.2)\n", layer / ffmpeg);
    fs::remove_all(folder);
    return layer > 0 && ffmpeg > 0 ? 0 : 1;
}
