#include "platform/process_watcher.h"

#include "platform/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace kestrion {
namespace {

// A stat line is a few hundred bytes; only the start of a long command line names the program.
constexpr std::size_t kStatLimit = 4096;
constexpr std::size_t kCmdlineLimit = 32 * 1024;
constexpr std::size_t kLinkLimit = 4096;
// Field 22 of stat is the 20th after the closing bracket of the name (field 2).
constexpr int kStartTimeAfterName = 20;
constexpr std::string_view kDeletedMark = " (deleted)";

// /proc files report no size: read until the end, or the limit.
bool readProcFile(const std::string& path, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    bytes.resize(limit);
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// The name (field 2) and start time (field 22) of a stat line. The name sits in brackets and may
// hold anything, brackets and spaces too, so the fields after it start at the last ')'.
bool parseStat(std::string_view stat, std::string& comm, std::uint64_t& startTime)
{
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    std::size_t at = close + 1;
    for (int field = 0; field < kStartTimeAfterName; ++field) {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            return false;
        if (field + 1 < kStartTimeAfterName)
            at = stat.find(' ', at);
    }
    const char* end = stat.data() + stat.size();
    const auto [last, error] = std::from_chars(stat.data() + at, end, startTime);
    if (error != std::errc() || (last != end && *last != ' ' && *last != '\n'))
        return false;
    comm.assign(stat.substr(open + 1, close - open - 1));
    return true;
}

std::optional<std::uint64_t> readStartTime(const std::string& procDir)
{
    std::string stat;
    std::string comm;
    std::uint64_t startTime = 0;
    if (!readProcFile(procDir + "/stat", kStatLimit, stat) || !parseStat(stat, comm, startTime))
        return std::nullopt;
    return startTime;
}

// The arguments are NUL-terminated strings; a process that rewrote its title may have left out
// the last NUL.
std::vector<std::string> splitArguments(std::string_view bytes)
{
    std::vector<std::string> argv;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        argv.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return argv;
}

// Empty when the link cannot be read: a kernel thread has none, another user's process hides it.
std::string readExe(const std::string& procDir)
{
    std::string target(kLinkLimit, '\0');
    const ssize_t n = ::readlink((procDir + "/exe").c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(n));
    if (target.ends_with(kDeletedMark))
        target.resize(target.size() - kDeletedMark.size());
    return target;
}

// Process ids are the entries named by a positive number.
std::optional<int> pidOf(std::string_view name)
{
    int pid = 0;
    const char* end = name.data() + name.size();
    const auto [last, error] = std::from_chars(name.data(), end, pid);
    if (name.empty() || name.front() == '-' || error != std::errc() || last != end || pid <= 0)
        return std::nullopt;
    return pid;
}

std::string processDir(const std::string& procRoot, int pid)
{
    return procRoot + "/" + std::to_string(pid);
}

}  // namespace

std::optional<ProcessInfo> readProcess(const std::string& procRoot, int pid)
{
    const std::string dir = processDir(procRoot, pid);
    std::string bytes;
    ProcessInfo info;
    info.key.pid = pid;
    if (!readProcFile(dir + "/stat", kStatLimit, bytes) || !parseStat(bytes, info.comm, info.key.startTime))
        return std::nullopt;
    if (readProcFile(dir + "/cmdline", kCmdlineLimit, bytes))
        info.argv = splitArguments(bytes);
    info.exePath = readExe(dir);
    return info;
}

ProcessWatcher::ProcessWatcher(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

bool ProcessWatcher::listProcesses()
{
    DIR* dir = ::opendir(m_procRoot.c_str());
    if (!dir)
        return false;
    m_listing.clear();
    while (const dirent* entry = ::readdir(dir)) {
        if (const std::optional<int> pid = pidOf(entry->d_name))
            m_listing.push_back({*pid, entry->d_ino});
    }
    ::closedir(dir);
    const auto byPid = [](const Listed& a, const Listed& b) { return a.pid < b.pid; };
    // The kernel lists processes in order; a test's folder may not.
    if (!std::is_sorted(m_listing.begin(), m_listing.end(), byPid))
        std::sort(m_listing.begin(), m_listing.end(), byPid);
    return true;
}

void ProcessWatcher::describe(const Listed& listed, ProcessChanges& changes)
{
    std::optional<ProcessInfo> info = readProcess(m_procRoot, listed.pid);
    if (!info) {
        m_next.push_back({listed.pid, listed.inode, 0, State::Unreadable});
        return;
    }
    m_next.push_back({listed.pid, listed.inode, info->key.startTime, State::Reported});
    changes.started.push_back(std::move(*info));
}

void ProcessWatcher::keepListed(const Known& known, const Listed& listed, ProcessChanges& changes)
{
    if (known.inode == listed.inode) {
        if (known.state == State::Pending)
            describe(listed, changes);
        else
            m_next.push_back(known);
        return;
    }
    if (known.state != State::Reported) {
        // Another process than the one first listed: it waits one poll of its own.
        m_next.push_back({listed.pid, listed.inode, 0, State::Pending});
        return;
    }
    const std::optional<std::uint64_t> startTime = readStartTime(processDir(m_procRoot, listed.pid));
    if (!startTime) {
        // Most likely ending: the listing of the next poll tells.
        m_next.push_back(known);
        return;
    }
    if (*startTime == known.startTime) {
        // The same process: the kernel only made its entry anew.
        m_next.push_back({known.pid, listed.inode, known.startTime, State::Reported});
        return;
    }
    changes.ended.push_back({known.pid, known.startTime});
    m_next.push_back({listed.pid, listed.inode, 0, State::Pending});
}

ProcessChanges ProcessWatcher::poll()
{
    ProcessChanges changes;
    if (!listProcesses())
        return changes;
    m_next.clear();
    const auto endKnown = [&](const Known& known) {
        if (known.state == State::Reported)
            changes.ended.push_back({known.pid, known.startTime});
    };
    const auto addListed = [&](const Listed& listed) {
        if (m_polled)
            m_next.push_back({listed.pid, listed.inode, 0, State::Pending});
        else
            describe(listed, changes);
    };
    auto known = m_known.cbegin();
    auto listed = m_listing.cbegin();
    while (known != m_known.cend() || listed != m_listing.cend()) {
        if (listed == m_listing.cend() || (known != m_known.cend() && known->pid < listed->pid)) {
            endKnown(*known++);
        } else if (known == m_known.cend() || listed->pid < known->pid) {
            addListed(*listed++);
        } else {
            keepListed(*known++, *listed++, changes);
        }
    }
    m_known.swap(m_next);
    m_polled = true;
    return changes;
}

}  // namespace kestrion
