// Writes the test stream (10 s, 25 fps, one key frame per second) as a raw elementary stream file:
// write_fixture OUT [h264|hevc]
#include "testing/TestStreamEncoder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: write_fixture OUT [h264|hevc]\n");
        return 2;
    }
    zsdk::testing::TestStreamSpec spec;
    if (argc > 2 && std::string(argv[2]) == "hevc")
        spec.codec = zsdk::testing::TestCodec::Hevc;
    const auto stream = zsdk::testing::encodeTestStream(spec);
    return !stream.empty() && zsdk::testing::writeElementaryStream(stream, argv[1]) ? 0 : 1;
}
