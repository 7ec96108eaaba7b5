// zsdk-cli COMMAND [ARGS...]: runs one exported operation of the device-control layer.
#include "CliSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void printUsage()
{
    std::fprintf(stderr, "usage: zsdk-cli COMMAND [ARGS...]\n\ncommands:\n");
    // Sorts a copy by name, leaving the registered list in its own order.
    std::vector<cli::Command> sorted = cli::commands();
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const cli::Command& command : sorted) {
        std::fprintf(stderr, "  %s %s\n", command.name.c_str(), command.usage.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // argc is tested first, since argv[1] holds no command name without arguments; help asked for
    // exits with Success, a missing command with UsageError.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        printUsage();
        return argc < 2 ? cli::UsageError : cli::Success;
    }
    const std::string name = argv[1];
    // Drops the program and command names: for "zsdk-cli login H U P" the command gets H, U and P.
    const cli::Arguments args(argv + 2, argv + argc);
    for (const cli::Command& command : cli::commands()) {
        if (command.name == name) {
            return command.run(args);
        }
    }
    std::fprintf(stderr, "zsdk-cli: unknown command '%s'\n", name.c_str());
    printUsage();
    return cli::UsageError;
}
