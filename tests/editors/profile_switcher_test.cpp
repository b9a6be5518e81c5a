#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "editors/profile_switcher.h"

namespace kestrion {

void PrintTo(const ProfileSwitcher::Choice& choice, std::ostream* out)
{
    *out << "{" << choice.profile << ", " << choice.program << "}";
}

namespace {

using Choice = ProfileSwitcher::Choice;

const std::vector<ProgramBinding> kBindings = {
    {"shooter", "cs2"},
    {"racer", "Dirt.exe"},
    {"script", "game.py"},
};

const Choice kDesk {"desk", ""};
const Choice kNight {"night", ""};
const Choice kShooter {"shooter", "cs2"};
const Choice kRacer {"racer", "Dirt.exe"};
const Choice kScript {"script", "game.py"};

ProcessInfo native(const std::string& name)
{
    ProcessInfo info;
    info.exePath = "/games/" + name;
    info.comm = name.substr(0, 15);
    info.argv = {info.exePath};
    return info;
}

ProcessInfo wine(const std::string& windowsName)
{
    ProcessInfo info;
    info.exePath = "/usr/bin/wine64-preloader";
    info.comm = windowsName.substr(0, 15);
    info.argv = {"C:\\Games\\" + windowsName};
    return info;
}

ProcessInfo python(const std::string& script)
{
    ProcessInfo info;
    info.exePath = "/usr/bin/python3.11";
    info.comm = "python3";
    info.argv = {"python3", "-u", script};
    return info;
}

// One event and the choice the switcher gives after it.
struct Step {
    std::string event;
    std::function<void(ProfileSwitcher&)> apply;
    Choice then;
};

Step started(int pid, std::uint64_t startTime, ProcessInfo process, Choice then)
{
    process.key = {pid, startTime};
    const std::string event = "started " + std::to_string(pid) + " " + process.comm;
    return {event, [process](ProfileSwitcher& switcher) { switcher.processStarted(process); }, std::move(then)};
}

Step ended(int pid, std::uint64_t startTime, Choice then)
{
    return {"ended " + std::to_string(pid),
            [pid, startTime](ProfileSwitcher& switcher) { switcher.processEnded({pid, startTime}); }, std::move(then)};
}

Step focus(std::optional<int> pid, Choice then)
{
    return {pid ? "focus on " + std::to_string(*pid) : std::string("focus unknown"),
            [pid](ProfileSwitcher& switcher) { switcher.setFocus(pid); }, std::move(then)};
}

Step hand(const std::string& profile, Choice then)
{
    return {"chosen by hand " + profile, [profile](ProfileSwitcher& switcher) { switcher.chooseByHand(profile); },
            std::move(then)};
}

struct Scenario {
    const char* what;
    std::vector<Step> steps;
};

// Each scenario starts with the bindings above and "desk" chosen by hand.
const Scenario kScenarios[] = {
    {"unbound programs leave the hand choice",
     {started(10, 100, native("firefox"), kDesk), started(11, 110, native("cs2-launcher"), kDesk)}},
    {"a bound program chooses while it runs",
     {started(10, 100, native("cs2"), kShooter), ended(10, 100, kDesk)}},
    {"two bound programs: the one started last chooses, then the other as it ends",
     {started(10, 100, native("cs2"), kShooter), started(11, 200, wine("DIRT.EXE"), kRacer), ended(11, 200, kShooter),
      ended(10, 100, kDesk)}},
    {"the first started ends first: the other goes on choosing",
     {started(10, 100, native("cs2"), kShooter), started(11, 200, python("game.py"), kScript), ended(10, 100, kScript),
      ended(11, 200, kDesk)}},
    {"told in another order than they started: the start times decide",
     {started(11, 200, wine("Dirt.exe"), kRacer), started(10, 100, native("cs2"), kRacer), ended(11, 200, kShooter)}},
    {"several processes of one program choose until the last one ends",
     {started(10, 100, native("cs2"), kShooter), started(12, 120, native("cs2"), kShooter), ended(10, 100, kShooter),
      ended(12, 120, kDesk)}},
    {"an end with another start time is another process's",
     {started(10, 100, native("cs2"), kShooter), ended(10, 99, kShooter)}},
    {"a process id used again is a new process",
     {started(10, 100, native("cs2"), kShooter), started(10, 300, native("firefox"), kDesk)}},
    {"known focus: the focused bound program chooses, an unbound one gives the hand choice",
     {started(10, 100, native("cs2"), kShooter), started(11, 200, wine("Dirt.exe"), kRacer), focus(10, kShooter),
      focus(11, kRacer), focus(99, kDesk), focus(10, kShooter), focus(std::nullopt, kRacer)}},
    {"the focused program ends: the hand choice, though another bound program runs",
     {started(10, 100, native("cs2"), kShooter), started(11, 200, wine("Dirt.exe"), kRacer), focus(11, kRacer),
      ended(11, 200, kDesk), focus(10, kShooter)}},
    {"the focus on a program before it is told started",
     {focus(10, kDesk), started(10, 100, native("cs2"), kShooter), ended(10, 100, kDesk)}},
    {"a hand choice while a bound program runs is where the device returns",
     {started(10, 100, native("cs2"), kShooter), hand("night", kShooter), ended(10, 100, kNight)}},
    {"the hand choice changed twice meanwhile: the last one counts",
     {started(10, 100, native("cs2"), kShooter), hand("night", kShooter), started(11, 200, wine("Dirt.exe"), kRacer),
      hand("desk", kRacer), ended(11, 200, kShooter), ended(10, 100, kDesk)}},
    {"the hand choice while focus is on an unbound program",
     {started(10, 100, native("cs2"), kShooter), focus(99, kDesk), hand("night", kNight), focus(10, kShooter),
      ended(10, 100, kNight)}},
};

TEST(ProfileSwitcher, FollowsTheBoundPrograms)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.what);
        ProfileSwitcher switcher;
        switcher.setBindings(kBindings);
        switcher.chooseByHand("desk");
        ASSERT_EQ(switcher.choice(), kDesk);
        for (const Step& step : scenario.steps) {
            step.apply(switcher);
            EXPECT_EQ(switcher.choice(), step.then) << "after " << step.event;
        }
    }
}

TEST(ProfileSwitcher, NothingToChooseBeforeAHandChoice)
{
    ProfileSwitcher switcher;
    switcher.setBindings(kBindings);
    EXPECT_EQ(switcher.choice(), Choice {});
    ProcessInfo game = native("cs2");
    game.key = {10, 100};
    switcher.processStarted(game);
    EXPECT_EQ(switcher.choice(), kShooter);
    EXPECT_TRUE(switcher.boundProgramRuns());
}

// New bindings forget what ran: the owner tells the running processes again, matched anew.
TEST(ProfileSwitcher, NewBindingsMatchTheProcessesToldAgain)
{
    ProfileSwitcher switcher;
    switcher.setBindings(kBindings);
    switcher.chooseByHand("desk");
    ProcessInfo game = native("cs2");
    game.key = {10, 100};
    ProcessInfo browser = native("firefox");
    browser.key = {11, 200};
    switcher.processStarted(game);
    switcher.processStarted(browser);
    ASSERT_EQ(switcher.choice(), kShooter);

    switcher.setBindings({{"night", "firefox"}});
    EXPECT_EQ(switcher.choice(), kDesk);
    EXPECT_FALSE(switcher.boundProgramRuns());
    switcher.processStarted(game);
    switcher.processStarted(browser);
    EXPECT_EQ(switcher.choice(), (Choice {"night", "firefox"}));
    EXPECT_EQ(switcher.handChoice(), "desk");

    switcher.forgetProcesses();
    EXPECT_EQ(switcher.choice(), kDesk);
}

}  // namespace
}  // namespace kestrion
