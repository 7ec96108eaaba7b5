// zsdk-cli version: the layer's version text.
#include "CliSupport.h"

#include <cstdio>

namespace {

int runVersion(const cli::Arguments&)
{
    std::printf("%s\n", ZSDK_getVersion().c_str());
    return cli::Success;
}

const cli::CommandRegistration kVersion{{"version", "", runVersion}};

} // namespace
