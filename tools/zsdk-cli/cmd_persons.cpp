// zsdk-cli persons HOST[:PORT] USER PASSWORD [--type N] [--page N] [--size N] [--protocol N]:
// logs in to a face-recognising device and lists one page of a person list (type 2 the white list,
// 3 the VIP list): the list's count, then one line per person with the size of its photo. The last
// line is the result of the page request; the exit status is 0 when the device answered it.
#include "CliSupport.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int32_t kMaxPageSize = 1000;

int runPersons(const cli::Arguments& args)
{
    const cli::Arguments rest = cli::positional(args, {"--type", "--page", "--size", "--protocol"});
    const auto number = [&](const char* name, int32_t fallback) -> std::optional<int32_t> {
        const std::optional<std::string> text = cli::option(args, name);
        return text ? cli::toInt(*text) : std::optional<int32_t>(fallback);
    };
    const std::optional<int32_t> type = number("--type", ZSDK_STD_PERSON_WHITE_LIST);
    const std::optional<int32_t> page = number("--page", 1);
    const std::optional<int32_t> size = number("--size", 20);
    const std::optional<int32_t> protocol = number("--protocol", 0);
    if (rest.size() != 3 || !type || !page || *page < 1 || !size || *size < 1 || *size > kMaxPageSize ||
        !protocol) {
        std::fprintf(stderr, "usage: zsdk-cli persons HOST[:PORT] USER PASSWORD [--type N] [--page N] "
                             "[--size N] [--protocol N]\n");
        return cli::UsageError;
    }
    cli::LayerSession session;
    ZSDK_LoginInfo info;
    info.connectString = rest[0];
    info.user = rest[1];
    info.password = rest[2];
    info.protocol = *protocol;
    ZSDK_Result result;
    const bool loggedIn = ZSDK_login(&info, &result);
    std::printf("login=%s protocol=%d\n", loggedIn ? "true" : "false", info.protocol);
    if (!loggedIn) {
        session.finish();
        cli::printResult(result);
        return cli::Failure;
    }
    const int32_t count = ZSDK_STD_getPersonsCount(info.loginId, &result, *type);
    std::printf("count=%d\n", count);

    std::vector<ZSDK_STD_Person> persons(static_cast<std::size_t>(*size));
    int32_t listed = 0;
    const ZSDK_STD_Reply reply =
        ZSDK_STD_getPersons(info.loginId, &result, persons.data(), &listed, *type, *page, *size, 1);
    for (int32_t i = 0; i < listed; ++i) {
        const ZSDK_STD_PersonInfo& p = persons[static_cast<std::size_t>(i)].PersonInfo;
        std::printf("person id=%s name=%s sex=%d label=%s saved=%s photo=%zu\n",
                    persons[static_cast<std::size_t>(i)].id.c_str(), p.PersonName.c_str(), p.Sex,
                    p.Label.c_str(), p.SaveTime.c_str(), p.PersonPhoto.size());
    }
    std::printf("listed=%d reply=%d result=%d\n", listed, reply.errorCode, reply.detailedCode);
    ZSDK_logout(info.loginId, nullptr);
    session.finish();
    cli::printResult(result);
    return cli::statusOf(result.code == ZSDK_OK);
}

const cli::CommandRegistration kPersons{
    {"persons", "HOST[:PORT] USER PASSWORD [--type N] [--page N] [--size N] [--protocol N]", runPersons}};

} // namespace
