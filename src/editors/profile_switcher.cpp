#include "editors/profile_switcher.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace kestrion {
namespace {

bool startedBefore(const ProcessKey& a, const ProcessKey& b)
{
    return std::tie(a.startTime, a.pid) < std::tie(b.startTime, b.pid);
}

}  // namespace

void ProfileSwitcher::setBindings(std::vector<ProgramBinding> bindings)
{
    m_bindings = std::move(bindings);
    std::vector<std::string> programs;
    programs.reserve(m_bindings.size());
    for (const ProgramBinding& binding : m_bindings)
        programs.push_back(binding.program);
    m_matcher = ProgramMatcher(programs);
    m_running.clear();
}

void ProfileSwitcher::processStarted(const ProcessInfo& process)
{
    const std::optional<std::size_t> binding = m_matcher.match(process);
    // An id seen again belongs to a new process, whatever became of the old one.
    std::erase_if(m_running, [&process](const Running& running) { return running.key.pid == process.key.pid; });
    if (!binding)
        return;
    const Running started {process.key, *binding};
    const auto at = std::upper_bound(m_running.begin(), m_running.end(), started,
                                     [](const Running& a, const Running& b) { return startedBefore(a.key, b.key); });
    m_running.insert(at, started);
}

void ProfileSwitcher::processEnded(const ProcessKey& process)
{
    std::erase_if(m_running, [&process](const Running& running) { return running.key == process; });
}

void ProfileSwitcher::forgetProcesses()
{
    m_running.clear();
}

void ProfileSwitcher::setFocus(std::optional<int> pid)
{
    m_focus = pid;
}

void ProfileSwitcher::chooseByHand(const std::string& profile)
{
    m_hand = profile;
}

ProfileSwitcher::Choice ProfileSwitcher::choiceOf(const Running& running) const
{
    const ProgramBinding& binding = m_bindings[running.binding];
    return {binding.profile, binding.program};
}

ProfileSwitcher::Choice ProfileSwitcher::choice() const
{
    if (m_focus) {
        const auto focused = std::find_if(m_running.begin(), m_running.end(),
                                          [this](const Running& running) { return running.key.pid == *m_focus; });
        return focused == m_running.end() ? Choice {m_hand, {}} : choiceOf(*focused);
    }
    if (!m_running.empty())
        return choiceOf(m_running.back());
    return {m_hand, {}};
}

}  // namespace kestrion
