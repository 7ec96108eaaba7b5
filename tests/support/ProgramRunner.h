#pragma once
// A program started with arguments whose standard output a test reads line by line.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A program started with arguments; its standard output is read line by line.
class Program
{
public:
    Program(const char* path, std::vector<std::string> args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            std::vector<char*> argv{const_cast<char*>(path)};
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(path, argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            std::fclose(out_);
    }

    // The next line without its line feed; empty at the end of the output.
    std::string line()
    {
        char buffer[4096];
        if (!out_ || !std::fgets(buffer, sizeof buffer, out_))
            return {};
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // Every line up to the end of the output, then the exit status.
    int finish(std::vector<std::string>& lines)
    {
        for (std::string text = line(); out_ && !std::feof(out_); text = line())
            lines.push_back(text);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

// Runs one command of a command-line program to its end: the lines it wrote, then its exit status.
inline int runCommand(const char* path, const std::string& command, std::vector<std::string> args,
                      std::vector<std::string>& lines)
{
    args.insert(args.begin(), command);
    Program program(path, std::move(args));
    return program.finish(lines);
}

// The output as one text, a line feed after each line: what a failed check shows.
inline std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

} // namespace testsupport
