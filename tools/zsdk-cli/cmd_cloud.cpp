// Cloud account commands:
//   zsdk-cli cloud-login LOGIN PASSWORD [--key K]             signs in and lists the root folder
//   zsdk-cli cloud-folder ID --login L --password P [--key K]  signs in and lists folder ID
//   zsdk-cli device-info CONNECT [--protocol N]                what the cloud knows of a device
// The client key is the application's (ZSDK_CLOUD_CLIENT_KEY, the demo site's key by default).
#include "CliSupport.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The demo site's client key; deployments set ZSDK_CLOUD_CLIENT_KEY.
constexpr const char* kDemoClientKey = "5a656e747261766f44656d6f436c6b31";

// Picks the key in order of precedence: --key, then the environment variable, then the built-in
// demo key. A variable that is set but empty counts as unset.
std::string clientKey(const cli::Arguments& args)
{
    if (const auto key = cli::option(args, "--key"))
        return *key;
    const char* fromEnvironment = std::getenv("ZSDK_CLOUD_CLIENT_KEY");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : kDemoClientKey;
}

// Formats the low 48 bits of the id as six bytes, highest first: 0xA1B2C3D4E5F6 becomes
// A1:B2:C3:D4:E5:F6. The top 16 bits are dropped.
std::string macOf(int64_t hwid)
{
    // Six pairs of digits and five colons make 17 characters, plus the terminating null.
    char text[18];
    const auto byte = [hwid](int i) {
        // The conversion to unsigned comes before the shift, so a negative id is handled as a
        // plain bit pattern.
        return static_cast<unsigned>((static_cast<uint64_t>(hwid) >> (8 * i)) & 0xff);
    };
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", byte(5), byte(4), byte(3), byte(2),
                  byte(1), byte(0));
    return text;
}

// Prints the folder itself first, then its subfolders, then each device followed directly by its
// cameras, and the shared cameras last. A camera line does not name its device, so its position in
// the output is what ties the two together.
void printFolder(const ZSDK_CloudUserDeviceList& list)
{
    std::printf("folder id=%d name=%s path=%s\n", list.groupId, list.groupName.c_str(),
                list.fullPath.c_str());
    for (const auto& group : list.groups)
        std::printf("folder id=%lld name=%s\n", static_cast<long long>(group.id), group.name.c_str());
    for (const auto& device : list.devices) {
        std::printf("device name=%s protocol=%d hwid=%lld mac=%s online=%d channels=%d\n",
                    device.name.c_str(), device.udid, static_cast<long long>(device.hwid),
                    macOf(device.hwid).c_str(), device.isOnline ? 1 : 0, device.channelCount);
        for (const auto& camera : device.cameras)
            std::printf("camera id=%d channel=%d name=%s\n", camera.id, camera.channel, camera.name.c_str());
    }
    for (const auto& camera : list.sharedCameras)
        std::printf("shared id=%d name=%s\n", camera.cameraId, camera.cameraName.c_str());
}

// Signs in and lists one folder (the root one when folderId is empty).
int signInAndList(const cli::Arguments& args, const std::string& login, const std::string& password,
                  const std::string& folderId)
{
    // Both cloud listing commands end up here. The sign-in fills user, the list request takes that
    // same structure, and result carries the outcome of whichever call ran last.
    cli::LayerSession session;
    ZSDK_CloudLoginInfo request;
    request.clientKey = clientKey(args);
    request.login = login;
    request.password = password;
    request.clientVersion = "2.0.0";
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    bool ok = ZSDK_cloud_login(&request, &user, &result);
    if (ok) {
        // Overwriting the group id from the sign-in is what selects another folder; left alone,
        // the listing is of the folder the sign-in supplied.
        if (!folderId.empty())
            user.groupId = folderId;
        ZSDK_CloudUserDeviceList list;
        ok = ZSDK_cloud_getUserDeviceList(&list, &user, &result);
        if (ok)
            printFolder(list);
    }
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

int runCloudLogin(const cli::Arguments& args)
{
    // Naming --key here drops both it and its value, so the count below sees just the login and
    // the password, wherever the option stands.
    const cli::Arguments rest = cli::positional(args, {"--key"});
    if (rest.size() != 2) {
        std::fprintf(stderr, "usage: zsdk-cli cloud-login LOGIN PASSWORD [--key K]\n");
        return cli::UsageError;
    }
    // The empty last argument becomes an empty folderId, which keeps the group id received at
    // sign-in.
    return signInAndList(args, rest[0], rest[1], {});
}

int runCloudFolder(const cli::Arguments& args)
{
    // The one positional value is the folder id, so the credentials come as options and both are
    // required.
    const cli::Arguments rest = cli::positional(args, {"--key", "--login", "--password"});
    const auto login = cli::option(args, "--login");
    const auto password = cli::option(args, "--password");
    if (rest.size() != 1 || !login || !password) {
        std::fprintf(stderr, "usage: zsdk-cli cloud-folder ID --login L --password P [--key K]\n");
        return cli::UsageError;
    }
    return signInAndList(args, *login, *password, rest[0]);
}

int runDeviceInfo(const cli::Arguments& args)
{
    const cli::Arguments rest = cli::positional(args, {"--protocol"});
    const auto protocolText = cli::option(args, "--protocol");
    // An absent option means protocol 0, while text that is not a whole number leaves this empty
    // and leads to the usage message.
    const std::optional<int32_t> protocol =
        protocolText ? cli::toInt(*protocolText) : std::optional<int32_t>(0);
    if (rest.size() != 1 || !protocol) {
        std::fprintf(stderr, "usage: zsdk-cli device-info CONNECT [--protocol N]\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    // Only the address and the protocol are filled in; this query sets no user or password and
    // opens no login that would need closing.
    ZSDK_LoginInfo login;
    login.connectString = rest[0];
    login.protocol = *protocol;
    ZSDK_GeneralDeviceInfo info;
    ZSDK_Result result;
    const bool ok = ZSDK_getGeneralDeviceInfo(&login, &info, &result);
    // The device line appears only on success, but the result line below is printed either way, so
    // a script can rely on the last line.
    if (ok)
        std::printf("device protocol=%d type=%d model=%s board=%s date=%s stamp=%s module=%s latest=%d\n",
                    login.protocol, info.deviceType, info.model.c_str(), info.firmwareBoard.c_str(),
                    info.firmwareDate.c_str(), info.firmwareStamp.c_str(), info.cloudModuleName.c_str(),
                    info.cloudModuleIsLatest ? 1 : 0);
    session.finish();
    cli::printResult(result);
    return cli::statusOf(ok);
}

// The usage text in each entry is written separately from the message its function prints, so a
// changed option has to be updated in both.
const cli::CommandRegistration kCloudLogin{{"cloud-login", "LOGIN PASSWORD [--key K]", runCloudLogin}};
const cli::CommandRegistration kCloudFolder{
    {"cloud-folder", "ID --login L --password P [--key K]", runCloudFolder}};
const cli::CommandRegistration kDeviceInfo{{"device-info", "CONNECT [--protocol N]", runDeviceInfo}};

} // namespace
