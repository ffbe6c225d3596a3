#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::sim {

class Vfs;
class PhoneState;
class MediaStore;

// A command's standard streams. out/err return false once nobody reads;
// in returns the next chunk of standard input, nothing at its end. inFd is
// the same standard input as a descriptor when the caller has one (programs
// read it directly), -1 otherwise.
struct ShellIo {
    std::function<bool(std::string_view)> out;
    std::function<bool(std::string_view)> err;
    std::function<std::optional<std::string>()> in;
    int inFd = -1;
};

// What shell commands reach of the phone.
class ShellEnvironment {
  public:
    virtual ~ShellEnvironment() = default;
    virtual Vfs& vfs() = 0;
    virtual PhoneState& state() = 0;
    virtual MediaStore& media() = 0;
    // Runs the program registered for an app_process class, loaded from the
    // class path file's bytes; nothing when no program of that class is
    // registered.
    virtual std::optional<int> runProgram(const std::string& className,
                                          const std::vector<std::string>& args,
                                          const std::string& loadedFile, ShellIo& io) = 0;
};

struct ShellNode;

// A small POSIX-like shell: `;` `&&` `||` `|` `!`, `if`, `{ }`, functions with
// $1 $2, quotes and `\`, $? $(...) $NAME, `*` globs, redirections to files
// and /dev/null (`>` `>>` `2>` `2>&1` `<`). Builtin commands only: anything
// else is "sh: NAME: not found" with status 127.
class Shell {
  public:
    explicit Shell(ShellEnvironment& environment);
    ~Shell();

    // Runs a script (what `adb shell` sends) and returns its exit status.
    int run(const std::string& script, ShellIo& io);

    // Used by builtins.
    ShellEnvironment& environment() { return environment_; }
    const std::string& cwd() const { return cwd_; }
    void setCwd(std::string cwd) { cwd_ = std::move(cwd); }
    // Runs a command given as words (find -exec); functions and builtins.
    int runCommand(const std::vector<std::string>& args, ShellIo& io,
                   const std::map<std::string, std::string>& assignments = {});
    void requestExit(int status);

  private:
    int execute(const ShellNode& node, ShellIo& io);
    int executeSimple(const ShellNode& node, ShellIo& io);
    int executePipeline(const ShellNode& node, ShellIo& io);
    std::vector<std::string> expand(const std::string& word, ShellIo& io);
    std::string expandOne(const std::string& word, ShellIo& io);
    std::string commandOutput(const std::string& script, ShellIo& io);
    std::string variable(const std::string& name) const;
    std::vector<std::string> glob(const std::string& pattern) const;

    ShellEnvironment& environment_;
    std::string cwd_ = "/";
    int status_ = 0;
    std::optional<int> exit_;
    std::map<std::string, std::string> variables_;
    std::map<std::string, std::shared_ptr<const ShellNode>> functions_;
    std::vector<std::vector<std::string>> positional_;
};

// The builtin commands (shell_commands.cpp). Each returns its exit status.
struct CommandContext {
    Shell& shell;
    std::vector<std::string> args;  // args[0] is the command's name
    ShellIo& io;
    const std::map<std::string, std::string>& assignments;  // CLASSPATH=... before the name

    bool out(std::string_view text) { return io.out(text); }
    bool err(std::string_view text) { return io.err(text); }
    std::string readStdin(std::size_t limit = std::string::npos);
    std::string path(const std::string& phonePath) const;  // resolved against the cwd
};
using Builtin = std::function<int(CommandContext&)>;
const std::map<std::string, Builtin>& builtins();

}  // namespace zelvo::sim
