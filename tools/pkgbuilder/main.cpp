// fwpkg-builder: writes a firmware package for tests and the simulator.
//   fwpkg-builder --out FILE --image NAME:ORDER[:SIZE] ... [--udid N] [--type N] [--model M]
//                 [--board B] [--stamp S] [--date YYYY-MM-DD] [--modules M] [--description D]
#include "zsim/services/FirmwarePackage.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Returns 2 so that main can hand a malformed command line straight back as the exit status,
// distinct from the 1 it returns when building or writing the package fails.
int usage()
{
    std::fprintf(stderr,
                 "usage: fwpkg-builder --out FILE --image NAME:ORDER[:SIZE] ... [--udid N] [--type N]\n"
                 "       [--model M] [--board B] [--stamp S] [--date YYYY-MM-DD] [--modules M]\n"
                 "       [--description D]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    nlohmann::json images = nlohmann::json::array();
    // Arguments are read as name and value pairs. The bound keeps argv[i + 1] in range, so a last
    // name without a value is left unread here and caught by the argc test after the loop.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--image") {
            const size_t first = value.find(':');
            const size_t second = value.find(':', first + 1);
            if (first == std::string::npos)
                return usage();
            try {
                // For app:2:100 the colons are at 3 and 5, so the name is app, the order text is
                // the single character 2 and the size text is 100. Without a second colon the
                // computed count is far longer than the text, and substr stops at its end.
                nlohmann::json image = {{"name", value.substr(0, first)},
                                        {"order", std::stoi(value.substr(first + 1, second - first - 1))}};
                if (second != std::string::npos)
                    image["size"] = std::stoul(value.substr(second + 1));
                images.push_back(image);
            } catch (const std::exception&) {
                return usage();
            }
        } else if (name.rfind("--", 0) == 0) {
            // A repeated option keeps its last value, whereas each --image adds another entry.
            options[name.substr(2)] = value;
        } else {
            return usage();
        }
    }
    // argc counts the program name, so complete pairs make it odd; an even argc means a name was
    // left without its value.
    if (argc % 2 == 0 || !options.count("out") || images.empty())
        return usage();
    nlohmann::json description = {{"images", images}};
    try {
        // stoi throws on text that does not start with a number or overflows int, which ends in
        // the usage message. The value of --type goes into the description as deviceType.
        for (const char* key : {"udid", "type"})
            if (options.count(key))
                description[key == std::string("type") ? "deviceType" : key] = std::stoi(options[key]);
    } catch (const std::exception&) {
        return usage();
    }
    for (const char* key : {"model", "board", "stamp", "date", "modules", "description"})
        if (options.count(key))
            description[key] = options[key];
    try {
        const std::string package =
            zsim::fwpkg::buildFirmwarePackage(zsim::fwpkg::manifestSpecFromJson(description));
        std::ofstream out(options["out"], std::ios::binary);
        // A stream whose file could not be opened is already in a failed state, so this test also
        // catches a bad path.
        if (!out.write(package.data(), static_cast<std::streamsize>(package.size()))) {
            std::fprintf(stderr, "fwpkg-builder: cannot write %s\n", options["out"].c_str());
            return 1;
        }
        std::printf("%s md5=%s\n", options["out"].c_str(), zsim::fwpkg::md5Hex(package).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fwpkg-builder: %s\n", error.what());
        return 1;
    }
    return 0;
}
