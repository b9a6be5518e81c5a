#include "profiles/program_bindings.h"

#include "platform/json_access.h"
#include "profiles/json_file.h"
#include "profiles/profile_names.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace kestrion {
namespace {

constexpr const char* kListKey = "ProgramBindings";
constexpr const char* kProfileKey = "ProfileUUID";
constexpr const char* kProgramsKey = "Programs";
constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
constexpr std::string_view kWindowsSuffix = ".exe";

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isWindowsName(std::string_view name)
{
    return name.size() >= kWindowsSuffix.size()
        && equalNoCase(name.substr(name.size() - kWindowsSuffix.size()), kWindowsSuffix);
}

bool hasControlCharacter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// The checks a trimmed name passes before the bindings are consulted.
BindResult checkProgramName(const std::string& name)
{
    if (name.empty())
        return BindResult::Empty;
    if (name.size() > ProgramBindings::kMaxProgramBytes)
        return BindResult::TooLong;
    if (hasControlCharacter(name))
        return BindResult::ForbiddenCharacter;
    return BindResult::Bound;
}

}  // namespace

std::string trimmedProgramName(const std::string& program)
{
    const std::size_t first = program.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    const std::size_t last = program.find_last_not_of(kWhiteSpace);
    return program.substr(first, last - first + 1);
}

bool sameProgramName(const std::string& a, const std::string& b)
{
    return a == b || (isWindowsName(a) && isWindowsName(b) && equalNoCase(a, b));
}

ProgramBindings::ProgramBindings(std::string dataFolder) : m_folder(std::move(dataFolder)) {}

std::string ProgramBindings::filePath() const
{
    return (m_folder.empty() || m_folder.back() == '/' ? m_folder : m_folder + "/") + kFileName;
}

// Entries are taken as the writer makes them; anything else in the file is passed over, and an
// entry that would break the rules bind() keeps (a duplicate, a name it refuses, one past the
// limit) is left out.
void ProgramBindings::load()
{
    m_bindings.clear();
    const Json::Value document = LoadJsonFile(filePath());
    const Json::Value* list = arraySection(document, kListKey);
    if (!list)
        return;
    for (const Json::Value& entry : *list) {
        const std::string profile = textOf(memberOf(entry, kProfileKey));
        const Json::Value* programs = arraySection(entry, kProgramsKey);
        if (!isPlainFileName(profile) || !programs)
            continue;
        for (const Json::Value& name : *programs) {
            const std::string program = trimmedProgramName(textOf(name));
            if (m_bindings.size() >= kMaxBindings)
                return;
            if (checkProgramName(program) == BindResult::Bound && !profileOf(program))
                m_bindings.push_back({profile, program});
        }
    }
}

std::vector<std::string> ProgramBindings::programsOf(const std::string& profile) const
{
    std::vector<std::string> programs;
    for (const ProgramBinding& binding : m_bindings) {
        if (binding.profile == profile)
            programs.push_back(binding.program);
    }
    return programs;
}

std::optional<std::string> ProgramBindings::profileOf(const std::string& program) const
{
    const std::string name = trimmedProgramName(program);
    for (const ProgramBinding& binding : m_bindings) {
        if (sameProgramName(binding.program, name))
            return binding.profile;
    }
    return std::nullopt;
}

BindResult ProgramBindings::bind(const std::string& profile, const std::string& program)
{
    const std::string name = trimmedProgramName(program);
    if (const BindResult check = checkProgramName(name); check != BindResult::Bound)
        return check;
    if (!isPlainFileName(profile))
        return BindResult::NoProfile;
    if (const std::optional<std::string> holder = profileOf(name))
        return *holder == profile ? BindResult::AlreadyBound : BindResult::BoundElsewhere;
    if (m_bindings.size() >= kMaxBindings)
        return BindResult::LimitReached;
    m_bindings.push_back({profile, name});
    if (save())
        return BindResult::Bound;
    m_bindings.pop_back();
    return BindResult::WriteFailed;
}

UnbindResult ProgramBindings::unbind(const std::string& profile, const std::string& program)
{
    const std::string name = trimmedProgramName(program);
    const auto found = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const ProgramBinding& binding) {
        return binding.profile == profile && sameProgramName(binding.program, name);
    });
    if (found == m_bindings.end())
        return UnbindResult::NotBound;
    const std::vector<ProgramBinding> before = m_bindings;
    m_bindings.erase(found);
    if (save())
        return UnbindResult::Unbound;
    m_bindings = before;
    return UnbindResult::WriteFailed;
}

bool ProgramBindings::keepProfiles(const std::vector<std::string>& profiles)
{
    const std::vector<ProgramBinding> before = m_bindings;
    std::erase_if(m_bindings, [&profiles](const ProgramBinding& binding) {
        return std::find(profiles.begin(), profiles.end(), binding.profile) == profiles.end();
    });
    if (m_bindings.size() == before.size() || save())
        return true;
    m_bindings = before;
    return false;
}

// One entry per profile, in the order its first binding was made.
bool ProgramBindings::save()
{
    Json::Value list(Json::arrayValue);
    std::vector<std::string> written;
    for (const ProgramBinding& binding : m_bindings) {
        if (std::find(written.begin(), written.end(), binding.profile) != written.end())
            continue;
        written.push_back(binding.profile);
        Json::Value entry(Json::objectValue);
        entry[kProfileKey] = binding.profile;
        Json::Value& programs = entry[kProgramsKey] = Json::Value(Json::arrayValue);
        for (const std::string& program : programsOf(binding.profile))
            programs.append(program);
        list.append(entry);
    }
    Json::Value document(Json::objectValue);
    document[kListKey] = list;
    return SaveJsonFile(document, filePath());
}

}  // namespace kestrion
