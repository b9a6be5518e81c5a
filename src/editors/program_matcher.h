#pragma once

#include "platform/process_watcher.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

// Whether a process runs a program the user bound to a profile. Programs are named as the user
// types or picks them: "cs2", "eldenring.exe", "game.py", or a path to one (its file name counts).
//
// A process runs the program when the file name of its program file, its kernel name or its first
// argument (a Windows path for a Wine program) is the program's name; a kernel name cut to 15
// bytes counts when the name starts with it. Under an interpreter (Python, Perl, Ruby, Node, a
// shell, or Java with -jar) the script file it runs counts too. Wine's own programs are no
// interpreters: Wine gives a program it runs the program's name. Names compare case by case,
// except Windows names ("*.exe"), which compare without case as Windows does.
class ProgramMatcher {
public:
    explicit ProgramMatcher(const std::vector<std::string>& programs);

    // The position of the first program in the list that the process runs.
    std::optional<std::size_t> match(const ProcessInfo& process) const;

private:
    struct Program {
        std::string name;
        bool windows = false;
    };
    std::vector<Program> m_programs;
};

// Whether the process runs the one program.
bool runsProgram(std::string_view program, const ProcessInfo& process);

}  // namespace kestrion
