/*
 * Collects the subcommands in one table and gives them shared argument parsing, result printing
 * and layer start and stop. Registration objects fill the table while static objects are
 * constructed, and commands() reads it afterwards. A command splits its arguments with
 * positional() and option(), then holds a LayerSession around its calls into the layer.
 */
#include "CliSupport.h"

#include "core/LayerSettings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace cli {
namespace {
std::vector<Command>& table()
{
    // A function-local static is built on first use, so registrations from other source files find
    // a constructed vector whatever order their static objects are initialised in.
    static std::vector<Command> instance;
    return instance;
}
} // namespace

CommandRegistration::CommandRegistration(Command command)
{
    table().push_back(std::move(command));
}

const std::vector<Command>& commands()
{
    return table();
}

void printResult(const ZSDK_Result& result)
{
    std::printf("code=%d vendor=%d\n", result.code, result.vendorCode);
}

int statusOf(bool succeeded)
{
    return succeeded ? Success : Failure;
}

std::optional<std::string> option(const Arguments& args, const std::string& name)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            return args[i + 1];
        }
    }
    return std::nullopt;
}

Arguments positional(const Arguments& args, const std::vector<std::string>& optionsWithValue)
{
    Arguments rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool takesValue = false;
        for (const std::string& name : optionsWithValue) {
            takesValue = takesValue || args[i] == name;
        }
        if (takesValue) {
            ++i;
        } else {
            rest.push_back(args[i]);
        }
    }
    return rest;
}

std::optional<int32_t> toInt(const std::string& text)
{
    int32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // The whole text must be consumed: 12x stops before the end and is refused, as is a value
    // beyond int32_t.
    if (text.empty() || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

LayerSession::LayerSession()
{
    ZSDK_init(&initResult_);
    // Like the application: the cloud functions are on with the configured access text.
    ZSDK_InitCloud(zsdk::LayerSettings::instance().cloudAccessText.c_str());
}

LayerSession::~LayerSession()
{
    finish();
}

void LayerSession::finish()
{
    // The flag lets a command finish early and the destructor run later without a second cleanup.
    if (!finished_) {
        finished_ = true;
        ZSDK_cleanup(nullptr);
    }
}

} // namespace cli
