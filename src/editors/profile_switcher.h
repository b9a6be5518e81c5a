#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editors/program_matcher.h"
#include "platform/process_watcher.h"
#include "profiles/program_bindings.h"

namespace kestrion {

// Which profile a device should have while bound programs run: profiles that follow the game.
// Fed with what happens (processes starting and ending, the focus, the user's own choices), it
// answers; the owner switches the device when the answer changes. No timers, no device: the
// owner polls and acts.
//
// The rule:
// - focus known (a process id): a bound program with the focus chooses its profile; the focus on
//   an unbound program chooses the profile chosen by hand;
// - focus unknown: the bound program started last of those still running chooses;
// - no bound program running: the profile chosen by hand.
// A choice by hand while a bound program runs is where the device returns when no bound program
// chooses any more; the owner leaves the device as the user set it until the answer changes.
class ProfileSwitcher {
public:
    struct Choice {
        std::string profile;  // the profile's identifier; empty when nothing is known to choose
        std::string program;  // the bound program that chose it; empty for the hand choice
        bool operator==(const Choice&) const = default;
    };

    // The running processes are forgotten: they are told again against the new bindings.
    void setBindings(std::vector<ProgramBinding> bindings);
    const std::vector<ProgramBinding>& bindings() const { return m_bindings; }
    // A process that runs no bound program is not kept.
    void processStarted(const ProcessInfo& process);
    void processEnded(const ProcessKey& process);
    void forgetProcesses();
    // The process whose window has the focus; nothing when that is not known.
    void setFocus(std::optional<int> pid);
    void chooseByHand(const std::string& profile);
    const std::string& handChoice() const { return m_hand; }

    Choice choice() const;
    bool boundProgramRuns() const { return !m_running.empty(); }

private:
    struct Running {
        ProcessKey key;
        std::size_t binding = 0;
    };

    Choice choiceOf(const Running& running) const;

    std::vector<ProgramBinding> m_bindings;
    ProgramMatcher m_matcher {std::vector<std::string>()};
    // In the order the processes started (their start times, then their ids).
    std::vector<Running> m_running;
    std::optional<int> m_focus;
    std::string m_hand;
};

}  // namespace kestrion
