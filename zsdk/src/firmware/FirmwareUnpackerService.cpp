// Installs the layer's firmware unpacker: each unpacking gets a fresh folder of its own inside the
// caller's work folder, so parallel upgrades never overwrite each other's images.
#include "core/Log.h"
#include "firmware/UnpackFw.h"
#include "integrator/LayerServices.h"

#include <cstdlib>
#include <vector>

namespace zsdk::firmware {

std::optional<std::string> unpackIntoOwnFolder(const std::string& workFolder, const std::string& packagePath)
{
    std::string pattern = pathInFolder(workFolder, "unpack-XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        traceLine("Error creating folder in " + workFolder);
        return std::nullopt;
    }
    UnpackFw unpacker(buffer.data(), packagePath);
    if (!unpacker.unpack())
        return std::nullopt;
    const std::unique_ptr<InputFile> file = unpacker.takeFile();
    if (file->firmwareFiles.empty())
        return std::nullopt;
    return file->firmwareFiles.front();
}

namespace {
const bool installed = [] {
    setFirmwareUnpacker(unpackIntoOwnFolder);
    return true;
}();
} // namespace

} // namespace zsdk::firmware
