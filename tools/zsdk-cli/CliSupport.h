#pragma once

#include "zsdk/zsdk.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

using Arguments = std::vector<std::string>;

// Exit status of a subcommand: 0 when the operation succeeded, 1 when it failed, 2 for
// a usage error.
enum ExitStatus
{
    Success = 0,
    Failure = 1,
    UsageError = 2,
};

struct Command
{
    std::string name;
    std::string usage; // the arguments after the name
    std::function<int(const Arguments&)> run;
};

// Adds a subcommand to the table; each command file holds one of these.
struct CommandRegistration
{
    explicit CommandRegistration(Command command);
};

const std::vector<Command>& commands();

// Prints the result record as the last line: "code=N vendor=M".
void printResult(const ZSDK_Result& result);
// The exit status of an operation's answer.
int statusOf(bool succeeded);

// Value of "--name VALUE" among the arguments, and the arguments without such options.
std::optional<std::string> option(const Arguments& args, const std::string& name);
Arguments positional(const Arguments& args, const std::vector<std::string>& optionsWithValue);
std::optional<int32_t> toInt(const std::string& text);

// Initialises the layer for one command (and enables the cloud functions when
// ZSDK_CLOUD_ACCESS_TEXT is set) and cleans it up at the end.
class LayerSession
{
public:
    LayerSession();
    ~LayerSession();
    LayerSession(const LayerSession&) = delete;
    LayerSession& operator=(const LayerSession&) = delete;

    const ZSDK_Result& initResult() const { return initResult_; }
    // Cleans the layer up now (its trace lines come before the command's last line).
    void finish();

private:
    ZSDK_Result initResult_;
    bool finished_ = false;
};

} // namespace cli
