#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrion {

// A program bound to a profile: while it runs, the device switches to that profile. The profile
// is named by its identifier, so a renamed profile keeps its programs.
struct ProgramBinding {
    std::string profile;
    std::string program;
    bool operator==(const ProgramBinding&) const = default;
};

enum class BindResult {
    Bound,
    Empty,               // nothing but white space
    TooLong,             // over kMaxProgramBytes after trimming
    ForbiddenCharacter,  // a control character (a line break would break every list of them)
    AlreadyBound,        // this profile already has the program
    BoundElsewhere,      // another profile has it: one program switches to one profile
    NoProfile,           // the profile identifier is empty or no plain file name
    LimitReached,        // the device already has kMaxBindings
    WriteFailed,         // nothing changed
};

enum class UnbindResult { Unbound, NotBound, WriteFailed };

// The programs bound to each profile of one device: "ProgramProfiles.Json" in the device's data
// folder. The file is read with the care every document gets (a missing, damaged or oversized
// file, or one of another shape, holds no bindings; a wrongly typed or invalid entry is skipped)
// and written whole and atomically after each change; a change that could not be written is
// undone in memory too.
class ProgramBindings {
public:
    static constexpr std::size_t kMaxBindings = 256;
    static constexpr std::size_t kMaxProgramBytes = 1024;
    static constexpr const char* kFileName = "ProgramProfiles.Json";

    explicit ProgramBindings(std::string dataFolder);

    // Reads the file; what was held before is replaced.
    void load();
    std::string filePath() const;

    // In the order they were made.
    const std::vector<ProgramBinding>& all() const { return m_bindings; }
    bool empty() const { return m_bindings.empty(); }
    std::vector<std::string> programsOf(const std::string& profile) const;
    // The profile a program is bound to; the name is trimmed first.
    std::optional<std::string> profileOf(const std::string& program) const;

    // The program's name is trimmed of white space first.
    BindResult bind(const std::string& profile, const std::string& program);
    UnbindResult unbind(const std::string& profile, const std::string& program);
    // Drops the bindings of every profile not in `profiles` (those deleted meanwhile); false when
    // some were dropped but the file could not be written.
    bool keepProfiles(const std::vector<std::string>& profiles);

private:
    bool save();

    std::string m_folder;
    std::vector<ProgramBinding> m_bindings;
};

// A program's name as it is kept: white space trimmed at both ends.
std::string trimmedProgramName(const std::string& program);
// Whether two names name one program: equal, or Windows names (".exe") equal in any letter case,
// as Windows itself compares them.
bool sameProgramName(const std::string& a, const std::string& b);

}  // namespace kestrion
