#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_watcher.h"
#include "support/temp_dir.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::TempDir;

struct FakeProcess {
    int pid = 0;
    std::uint64_t startTime = 0;
    std::string comm;
    std::string cmdline;  // the arguments, each ended by a NUL
    std::string exe;  // the exe link's target; none when empty
};

// A stat line as the kernel writes it, with the start time as field 22.
std::string statLine(int pid, const std::string& comm, const std::string& startTime)
{
    std::string line = std::to_string(pid) + " (" + comm + ") S";
    for (int field = 4; field < 22; ++field)
        line += " 0";
    return line + " " + startTime + " 8192 200\n";
}

std::string statLine(int pid, const std::string& comm, std::uint64_t startTime)
{
    return statLine(pid, comm, std::to_string(startTime));
}

const FakeProcess kInit {1, 2, "systemd", "/sbin/init\0splash\0"s, "/usr/lib/systemd/systemd"};
const FakeProcess kKernelThread {2, 3, "kthreadd", "", ""};
const FakeProcess kBracketed {812, 900, "(sd-pam)", "(sd-pam)\0"s, "/usr/lib/systemd/systemd"};
const FakeProcess kGame {4242, 51000, "python3", "python3\0-u\0game.py\0\0--level\0"s, "/usr/bin/python3.11 (deleted)"};

std::vector<int> pidsOf(const std::vector<ProcessInfo>& processes)
{
    std::vector<int> pids;
    for (const ProcessInfo& process : processes)
        pids.push_back(process.key.pid);
    return pids;
}

const ProcessInfo* startedWith(const std::vector<ProcessInfo>& processes, int pid)
{
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [pid](const ProcessInfo& process) { return process.key.pid == pid; });
    return found == processes.end() ? nullptr : &*found;
}

// A /proc folder of fake processes, watched from the start.
class ProcessWatcherTest : public testing::Test {
protected:
    std::string dirOf(int pid) const { return root.file(std::to_string(pid)); }

    // The entry is built beside the one it replaces, as the kernel makes a new process an entry
    // of its own: the two never share an inode number.
    void start(const FakeProcess& process)
    {
        const std::string staging = root.file("staging");
        fs::create_directory(staging);
        test::writeFile(staging + "/stat", statLine(process.pid, process.comm, process.startTime));
        test::writeFile(staging + "/cmdline", process.cmdline);
        if (!process.exe.empty())
            fs::create_symlink(process.exe, staging + "/exe");
        fs::remove_all(dirOf(process.pid));
        fs::rename(staging, dirOf(process.pid));
    }
    void end(int pid) { fs::remove_all(dirOf(pid)); }

    // Entries that name no process: the kernel's other files and folders.
    void addOtherEntries()
    {
        fs::create_directory(root.file("sys"));
        fs::create_directory(root.file("1a"));
        fs::create_directory(root.file("-5"));
        test::writeFile(root.file("uptime"), "12.5 20.1\n");
        fs::create_directory_symlink("4242", root.file("self"));
    }

    TempDir root;
    ProcessWatcher watcher {root.path()};
};

TEST_F(ProcessWatcherTest, FirstPollDescribesEveryProcess)
{
    for (const FakeProcess& process : {kGame, kKernelThread, kInit, kBracketed})
        start(process);
    addOtherEntries();

    const ProcessChanges changes = watcher.poll();
    EXPECT_TRUE(changes.ended.empty());
    ASSERT_EQ(pidsOf(changes.started), (std::vector<int> {1, 2, 812, 4242}));

    const ProcessInfo& init = changes.started[0];
    EXPECT_EQ(init.key, (ProcessKey {1, 2}));
    EXPECT_EQ(init.comm, "systemd");
    EXPECT_EQ(init.argv, (std::vector<std::string> {"/sbin/init", "splash"}));
    EXPECT_EQ(init.exePath, "/usr/lib/systemd/systemd");

    const ProcessInfo& kernelThread = changes.started[1];
    EXPECT_EQ(kernelThread.key, (ProcessKey {2, 3}));
    EXPECT_EQ(kernelThread.comm, "kthreadd");
    EXPECT_TRUE(kernelThread.argv.empty());
    EXPECT_EQ(kernelThread.exePath, "");

    const ProcessInfo& bracketed = changes.started[2];
    EXPECT_EQ(bracketed.key, (ProcessKey {812, 900}));
    EXPECT_EQ(bracketed.comm, "(sd-pam)");

    const ProcessInfo& game = changes.started[3];
    EXPECT_EQ(game.key, (ProcessKey {4242, 51000}));
    EXPECT_EQ(game.argv, (std::vector<std::string> {"python3", "-u", "game.py", "", "--level"}));
    EXPECT_EQ(game.exePath, "/usr/bin/python3.11");

    EXPECT_TRUE(watcher.poll().empty());
}

TEST_F(ProcessWatcherTest, NewProcessIsDescribedWhenItOutlivesOnePoll)
{
    start(kInit);
    watcher.poll();

    start(kGame);
    EXPECT_TRUE(watcher.poll().empty());
    const ProcessChanges changes = watcher.poll();
    EXPECT_TRUE(changes.ended.empty());
    ASSERT_EQ(pidsOf(changes.started), (std::vector<int> {4242}));
    EXPECT_EQ(changes.started[0].key, (ProcessKey {4242, 51000}));
    EXPECT_EQ(changes.started[0].comm, "python3");
    EXPECT_EQ(changes.started[0].argv[2], "game.py");
    EXPECT_TRUE(watcher.poll().empty());
}

TEST_F(ProcessWatcherTest, ProcessShorterThanOnePollIsNeverReported)
{
    start(kInit);
    watcher.poll();

    start(kGame);
    EXPECT_TRUE(watcher.poll().empty());
    end(kGame.pid);
    EXPECT_TRUE(watcher.poll().empty());
    EXPECT_TRUE(watcher.poll().empty());
}

TEST_F(ProcessWatcherTest, EndIsReportedOnceWithTheStartTime)
{
    for (const FakeProcess& process : {kInit, kGame})
        start(process);
    watcher.poll();

    end(kGame.pid);
    const ProcessChanges changes = watcher.poll();
    EXPECT_TRUE(changes.started.empty());
    EXPECT_EQ(changes.ended, (std::vector<ProcessKey> {{4242, 51000}}));
    EXPECT_TRUE(watcher.poll().empty());
}

TEST_F(ProcessWatcherTest, ReusedIdIsAnEndAndAStart)
{
    for (const FakeProcess& process : {kInit, kGame})
        start(process);
    watcher.poll();

    start({kGame.pid, 77000, "cs2", "/games/cs2\0-steam\0"s, "/games/cs2"});
    ProcessChanges changes = watcher.poll();
    EXPECT_EQ(changes.ended, (std::vector<ProcessKey> {{4242, 51000}}));
    EXPECT_TRUE(changes.started.empty());

    changes = watcher.poll();
    EXPECT_TRUE(changes.ended.empty());
    ASSERT_EQ(pidsOf(changes.started), (std::vector<int> {4242}));
    EXPECT_EQ(changes.started[0].key, (ProcessKey {4242, 77000}));
    EXPECT_EQ(changes.started[0].comm, "cs2");
    EXPECT_EQ(changes.started[0].exePath, "/games/cs2");

    end(kGame.pid);
    EXPECT_EQ(watcher.poll().ended, (std::vector<ProcessKey> {{4242, 77000}}));
}

// The kernel may drop a process's entry from its cache and make it anew.
TEST_F(ProcessWatcherTest, NewEntryOfTheSameProcessIsNoChange)
{
    for (const FakeProcess& process : {kInit, kGame})
        start(process);
    watcher.poll();

    start(kGame);
    EXPECT_TRUE(watcher.poll().empty());
    EXPECT_TRUE(watcher.poll().empty());
    end(kGame.pid);
    EXPECT_EQ(watcher.poll().ended, (std::vector<ProcessKey> {{4242, 51000}}));
}

TEST_F(ProcessWatcherTest, KnownProcessIsNotReadAgain)
{
    start(kGame);
    watcher.poll();

    test::writeFile(dirOf(kGame.pid) + "/stat", statLine(kGame.pid, "other", 99999));
    test::writeFile(dirOf(kGame.pid) + "/cmdline", "other\0"s);
    EXPECT_TRUE(watcher.poll().empty());
}

TEST_F(ProcessWatcherTest, UnreadableEntriesAreLeftOut)
{
    start(kInit);
    const std::vector<int> broken {900, 901, 902, 903, 904};
    for (int pid : broken)
        fs::create_directory(dirOf(pid));
    // 900 ended while being read: its folder is empty.
    fs::create_directory(dirOf(901) + "/stat");
    test::writeFile(dirOf(902) + "/stat", "902 (cut) S 1 0\n");
    test::writeFile(dirOf(903) + "/stat", statLine(903, "x", "z1"));
    test::writeFile(dirOf(904) + "/stat", "904 no name S 1\n");
    const bool permissionsApply = geteuid() != 0;
    if (permissionsApply) {
        start({905, 60000, "hidden", "hidden\0"s, "/usr/bin/hidden"});
        fs::permissions(dirOf(905), fs::perms::none);
    }

    EXPECT_EQ(pidsOf(watcher.poll().started), (std::vector<int> {1}));

    // A broken entry is not read again while it stays.
    test::writeFile(dirOf(900) + "/stat", statLine(900, "late", 61000));
    EXPECT_TRUE(watcher.poll().empty());

    if (permissionsApply)
        fs::permissions(dirOf(905), fs::perms::owner_all);
    for (int pid : broken)
        end(pid);
    end(905);
    EXPECT_TRUE(watcher.poll().empty());
}

TEST(ProcessWatcher, MissingFolderReportsNothing)
{
    ProcessWatcher watcher("/nonexistent/proc");
    EXPECT_TRUE(watcher.poll().empty());
    EXPECT_FALSE(readProcess("/nonexistent/proc", 1));
}

// The fake folders follow the kernel's format; this checks the reading against the kernel itself.
TEST(ProcessWatcher, ReadsThisProgramFromTheSystem)
{
    const std::optional<ProcessInfo> self = readProcess("/proc", getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->exePath, fs::read_symlink("/proc/self/exe").string());
    std::string comm = test::readFile("/proc/self/comm");
    ASSERT_FALSE(comm.empty());
    comm.pop_back();
    EXPECT_EQ(self->comm, comm);
    EXPECT_FALSE(self->argv.empty());
    EXPECT_GT(self->key.startTime, 0u);

    ProcessWatcher watcher;
    const ProcessChanges changes = watcher.poll();
    const ProcessInfo* listed = startedWith(changes.started, getpid());
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->key, self->key);
}

}  // namespace
}  // namespace kestrion
