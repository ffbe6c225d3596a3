#include "core/platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/platform/program_directory.h"
#include "tests/support/isolated_adb_server.h"

namespace zelvo::platform {
namespace {

using namespace std::chrono_literals;

std::string probe() {
    return programDirectory() + "/zelvo_process_probe";
}

std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

// Alive and not a zombie waiting to be reaped.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

TEST(Process, ChildGetsOnlyStandardDescriptors) {
    // A descriptor without close-on-exec must not leak into the child either.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    auto child = spawnProcess({{probe(), "fds"}, false, true, false});
    ::close(leaky);
    ASSERT_TRUE(child);
    EXPECT_EQ(readAll(child->stdoutRead().get()), "0\n1\n2\n");
    ASSERT_TRUE(child->waitFor(5s));
    EXPECT_EQ(child->exitCode(), 0);
}

TEST(Process, CollectsOutputLargerThanOneChunk) {
    auto child = spawnProcess({{probe(), "bytes", "5000"}, false, true, false});
    ASSERT_TRUE(child);
    const std::string out = readAll(child->stdoutRead().get());
    ASSERT_EQ(out.size(), 5000U);
    EXPECT_EQ(out.substr(0, 3), "abc");
    EXPECT_EQ(out[4999], 'a' + 4999 % 26);
}

TEST(Process, StdinAndStdoutPipes) {
    auto child = spawnProcess({{probe(), "cat"}, true, true, false});
    ASSERT_TRUE(child);
    ASSERT_EQ(::write(child->stdinWrite().get(), "ping\n", 5), 5);
    child->stdinWrite().reset();
    EXPECT_EQ(readAll(child->stdoutRead().get()), "ping\n");
    EXPECT_TRUE(child->waitFor(5s));
}

TEST(Process, GivenSocketIsTheChildsStdinAndStdout) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    SpawnOptions options{{probe(), "cat"}};
    options.stdinFrom = pair[1];
    options.stdoutTo = pair[1];
    auto child = spawnProcess(options);
    ::close(pair[1]);
    ASSERT_TRUE(child);
    ASSERT_EQ(::write(pair[0], "ping\n", 5), 5);
    ::shutdown(pair[0], SHUT_WR);
    EXPECT_EQ(readAll(pair[0]), "ping\n");
    EXPECT_TRUE(child->waitFor(5s));
    ::close(pair[0]);
}

TEST(Process, MissingProgramStartsNothing) {
    EXPECT_EQ(spawnProcess({{"/nonexistent/adb", "version"}, true, true, false}), nullptr);
    EXPECT_EQ(spawnProcess({{"/nonexistent/adb"}, false, false, true}), nullptr);
    EXPECT_EQ(spawnProcess({}), nullptr);
}

TEST(Process, WaitTimesOutAndKillEnds) {
    auto child = spawnProcess({{probe(), "hang"}, false, false, true});
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->waitFor(50ms));
    EXPECT_FALSE(child->exitCode());
    child->kill();
    EXPECT_EQ(child->exitCode(), 128 + SIGKILL);
    EXPECT_FALSE(running(child->pid()));
}

// A probe starts a grandchild, job-bound or free, and is then killed with
// SIGKILL: the job-bound grandchild must die with it, the free one not.
pid_t grandchildOfKilledParent(const char* kind) {
    auto parent = spawnProcess({{probe(), "spawn", kind, probe(), "hang"}, false, true, false});
    if (!parent)
        return -1;
    std::string line;
    char c;
    while (::read(parent->stdoutRead().get(), &c, 1) == 1 && c != '\n')
        line.push_back(c);
    parent->kill();
    return line.empty() ? -1 : std::stoi(line);
}

TEST(Process, JobBoundChildDiesWhenItsProcessIsKilled) {
    const pid_t bound = grandchildOfKilledParent("job");
    ASSERT_GT(bound, 0);
    EXPECT_TRUE(test::waitUntil([&] { return !running(bound); }));

    const pid_t free = grandchildOfKilledParent("free");
    ASSERT_GT(free, 0);
    ::usleep(200000);  // a job-bound child is dead well within this
    EXPECT_TRUE(running(free));
    ::kill(free, SIGKILL);
}

TEST(Process, ProgramDirectoryHoldsThisTest) {
    const std::string dir = programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_EQ(::access((dir + "/platform_tests").c_str(), X_OK), 0);
}

}  // namespace
}  // namespace zelvo::platform
