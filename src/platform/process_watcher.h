#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrion {

// One process: its id with its start time (clock ticks after boot, field 22 of its stat) tells it
// apart from a later process that gets the same id.
struct ProcessKey {
    int pid = 0;
    std::uint64_t startTime = 0;
    bool operator==(const ProcessKey&) const = default;
};

// What a process runs as. What the system does not show (the program file of another user's
// process; anything of a kernel thread but its name) is left empty.
struct ProcessInfo {
    ProcessKey key;
    // Target of the exe link, without the " (deleted)" mark of a program file replaced on disk.
    std::string exePath;
    // The kernel's name of the process, at most 15 bytes.
    std::string comm;
    std::vector<std::string> argv;
};

// Apply `ended` before `started`: a reused id is in both.
struct ProcessChanges {
    std::vector<ProcessInfo> started;
    std::vector<ProcessKey> ended;
    bool empty() const { return started.empty() && ended.empty(); }
};

// Tells which processes started and ended, from a /proc folder. No thread of its own: the owner
// calls poll() from a timer, once a second or less often.
//
// The first poll reports every running process. After that a process is described at the first
// poll that finds it still there after it was first listed: by then it has finished its exec and a
// Wine program has taken its Windows name, and what lives shorter than one poll costs nothing. A
// process is read once; after that only the folder listing is read for it, so a poll where
// nothing changed costs one pass over the listing.
class ProcessWatcher {
public:
    explicit ProcessWatcher(std::string procRoot = "/proc");

    // Entries that cannot be read (gone while being read, hidden from this user, malformed) are
    // left out and not read again.
    ProcessChanges poll();

private:
    enum class State : std::uint8_t { Pending, Reported, Unreadable };
    // A /proc entry already listed. The kernel gives a new process an entry of its own, so a
    // changed inode number hints that an id was reused; the start time decides.
    struct Known {
        int pid = 0;
        ino_t inode = 0;
        std::uint64_t startTime = 0;
        State state = State::Pending;
    };
    struct Listed {
        int pid = 0;
        ino_t inode = 0;
    };

    bool listProcesses();
    void keepListed(const Known& known, const Listed& listed, ProcessChanges& changes);
    void describe(const Listed& listed, ProcessChanges& changes);

    std::string m_procRoot;
    bool m_polled = false;
    // Both by pid; the listing and the next table are kept between polls for their memory.
    std::vector<Known> m_known;
    std::vector<Known> m_next;
    std::vector<Listed> m_listing;
};

// Reads one process under procRoot; nothing when its stat cannot be read or parsed (no such
// process, or it ended while being read).
std::optional<ProcessInfo> readProcess(const std::string& procRoot, int pid);

}  // namespace kestrion
