#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editors/program_matcher.h"

namespace kestrion {
namespace {

ProcessInfo process(std::string exePath, std::string comm, std::vector<std::string> argv)
{
    ProcessInfo info;
    info.key = {4242, 100};
    info.exePath = std::move(exePath);
    info.comm = std::move(comm);
    info.argv = std::move(argv);
    return info;
}

const ProcessInfo kCs2 = process("/home/u/.steam/steamapps/common/cs2/game/bin/linuxsteamrt64/cs2", "cs2",
                                 {"/home/u/.steam/steamapps/common/cs2/game/bin/linuxsteamrt64/cs2", "-steam"});
const ProcessInfo kEldenRing = process("/home/u/.steam/steamapps/common/Proton 9.0/files/bin/wine64-preloader",
                                       "eldenring.exe", {"Z:\\games\\Elden Ring\\eldenring.exe", "-eac-nop-loaded"});

struct Case {
    const char* what;
    const char* program;
    ProcessInfo process;
    bool runs;
};

const Case kCases[] = {
    // Native programs.
    {"program file name", "cs2", kCs2, true},
    {"picked as a path", "/home/u/games/cs2", kCs2, true},
    {"kernel name only", "cs2", process("", "cs2", {}), true},
    {"first argument only", "cs2", process("", "GameThread", {"./cs2"}), true},
    {"longer name", "cs2", process("/opt/cs2-launcher", "cs2-launcher", {"/opt/cs2-launcher"}), false},
    {"shorter name", "cs2-launcher", kCs2, false},
    {"case counts for native names", "CS2", kCs2, false},
    {"empty name", "", process("", "", {}), false},
    {"folder without a file name", "games/", process("", "", {""}), false},
    // The kernel keeps 15 bytes of the name.
    {"cut kernel name", "factorio-headless", process("", "factorio-headle", {}), true},
    {"cut name must be 15 bytes", "factorio-headless", process("", "factorio-headl", {}), false},
    {"cut name must start the program's", "factorio-headless", process("", "factorio-server", {}), false},
    {"cut Windows name", "HorizonZeroDawn.exe", process("/usr/bin/wine64-preloader", "HorizonZeroDawn", {}), true},
    {"cut Windows name without case", "horizonzerodawn.exe", process("", "HorizonZeroDawn", {}), true},
    // Wine and Proton.
    {"Windows path in the first argument", "eldenring.exe", kEldenRing, true},
    {"Windows name without case", "EldenRing.exe", kEldenRing, true},
    {"Windows suffix without case", "ELDENRING.EXE", kEldenRing, true},
    {"only the Windows path names it", "eldenring.exe",
     process("", "", {"Z:\\games\\Elden Ring\\eldenring.exe", "-eac-nop-loaded"}), true},
    {"picked as a Windows path", "C:\\Games\\Elden Ring\\eldenring.exe", kEldenRing, true},
    {"no suffix, no Windows name", "eldenring", kEldenRing, false},
    {"Wine runs no script", "game.exe", process("/usr/bin/wine", "wine", {"wine", "game.exe"}), false},
    {"Wine's server", "game.exe", process("/usr/bin/wineserver", "wineserver", {"/usr/bin/wineserver"}), false},
    // Interpreters: the script counts.
    {"python script", "game.py", process("/usr/bin/python3.11", "python3", {"python3", "game.py"}), true},
    {"script by path, options before it", "game.py",
     process("/usr/bin/python3.11", "python3", {"/usr/bin/python3", "-u", "-W", "ignore", "/home/u/game.py", "-x"}),
     true},
    {"interpreter known by its file", "game.py", process("/usr/bin/python3.11", "MainThread", {"pyrun", "game.py"}),
     true},
    {"compiled file is another name", "game.py", process("/usr/bin/python3", "python3", {"python3", "game.pyc"}),
     false},
    {"script is an argument of code", "game.py",
     process("/usr/bin/python3", "python3", {"python3", "-c", "import runpy", "game.py"}), false},
    {"attached code", "game.py", process("/usr/bin/python3", "python3", {"python3", "-cimport game", "game.py"}),
     false},
    {"module, no script", "game.py", process("/usr/bin/python3", "python3", {"python3", "-m", "game.py"}), false},
    {"only the first argument that is no option", "level.py",
     process("/usr/bin/python3", "python3", {"python3", "game.py", "level.py"}), false},
    {"after --", "game.py", process("/usr/bin/python3", "python3", {"python3", "--", "game.py"}), true},
    {"java -jar", "game.jar",
     process("/usr/lib/jvm/java-17/bin/java", "java", {"java", "-Xmx2g", "-cp", "lib", "-jar", "/games/game.jar"}),
     true},
    {"java class path is no program", "game.jar",
     process("/usr/lib/jvm/java-17/bin/java", "java", {"java", "-cp", "game.jar", "com.game.Main"}), false},
    {"shell script", "start.sh", process("/usr/bin/bash", "bash", {"/bin/bash", "./start.sh"}), true},
    {"shell code", "start.sh", process("/usr/bin/bash", "bash", {"bash", "-c", "./start.sh"}), false},
    {"node with a preloaded module", "server.js",
     process("/usr/bin/node", "node", {"node", "--require", "dotenv/config", "server.js"}), true},
    {"perl script", "game.pl", process("/usr/bin/perl", "perl", {"perl", "-w", "game.pl"}), true},
    {"ruby script", "game.rb", process("/usr/bin/ruby3.1", "ruby", {"ruby", "-I", "lib", "game.rb"}), true},
    {"the interpreter itself", "python3", process("/usr/bin/python3.11", "python3", {"python3", "game.py"}), true},
};

TEST(ProgramMatcher, RunsProgram)
{
    for (const Case& c : kCases)
        EXPECT_EQ(runsProgram(c.program, c.process), c.runs) << c.what << ": " << c.program;
}

TEST(ProgramMatcher, MatchGivesTheFirstBoundProgramTheProcessRuns)
{
    const ProgramMatcher matcher({"cs2", "eldenring.exe", "game.py", "/other/cs2"});
    EXPECT_EQ(matcher.match(kCs2), 0u);
    EXPECT_EQ(matcher.match(kEldenRing), 1u);
    EXPECT_EQ(matcher.match(process("/usr/bin/python3", "python3", {"python3", "game.py"})), 2u);
    EXPECT_EQ(matcher.match(process("/usr/bin/bash", "bash", {"bash"})), std::nullopt);
    EXPECT_EQ(ProgramMatcher(std::vector<std::string>{}).match(kCs2), std::nullopt);
}

}  // namespace
}  // namespace kestrion
