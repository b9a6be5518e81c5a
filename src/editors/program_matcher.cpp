#include "editors/program_matcher.h"

#include <array>

namespace kestrion {
namespace {

// The kernel keeps 15 bytes of a process's name.
constexpr std::size_t kCommLength = 15;
constexpr std::string_view kWindowsSuffix = ".exe";
constexpr std::string_view kUnixSeparators = "/";
constexpr std::string_view kAnySeparators = "/\\";

// How an interpreter's command line names the script it runs.
struct Interpreter {
    // "python" stands for "python3" and "python3.11" too.
    std::string_view family;
    // Options whose value is the next argument.
    std::array<std::string_view, 5> valueOptions;
    // Options after which code or a module runs, no script file.
    std::array<std::string_view, 4> codeOptions;
    // When set, only this option's value names the program file.
    std::string_view programOption;
};

constexpr std::array<std::string_view, 5> kShellValues {"-o", "+o", "-O", "+O"};
constexpr std::array<std::string_view, 4> kShellCode {"-c"};
constexpr std::array<std::string_view, 5> kNodeValues {"-r", "--require", "--import", "--loader",
                                                       "--experimental-loader"};
constexpr std::array<std::string_view, 4> kNodeCode {"-e", "--eval", "-p", "--print"};

constexpr std::array kInterpreters {
    Interpreter {"python", {"-W", "-X", "--check-hash-based-pycs"}, {"-c", "-m"}, {}},
    Interpreter {"perl", {}, {"-e", "-E"}, {}},
    Interpreter {"ruby", {"-I", "-r", "-C"}, {"-e"}, {}},
    Interpreter {"node", kNodeValues, kNodeCode, {}},
    Interpreter {"nodejs", kNodeValues, kNodeCode, {}},
    Interpreter {"java", {"-cp", "-classpath", "--class-path", "-p", "--module-path"}, {"-m", "--module"}, "-jar"},
    Interpreter {"bash", kShellValues, kShellCode, {}},
    Interpreter {"sh", kShellValues, kShellCode, {}},
    Interpreter {"dash", kShellValues, kShellCode, {}},
};

std::string_view fileName(std::string_view path, std::string_view separators)
{
    const std::size_t cut = path.find_last_of(separators);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool isWindowsName(std::string_view name)
{
    return name.size() >= kWindowsSuffix.size()
        && equalNoCase(name.substr(name.size() - kWindowsSuffix.size()), kWindowsSuffix);
}

bool sameName(std::string_view program, std::string_view name, bool windows)
{
    return windows ? equalNoCase(program, name) : program == name;
}

bool isOfFamily(std::string_view name, std::string_view family)
{
    return name.starts_with(family) && name.substr(family.size()).find_first_not_of("0123456789.") == std::string_view::npos;
}

const Interpreter* interpreterNamed(std::string_view name)
{
    for (const Interpreter& interpreter : kInterpreters) {
        if (isOfFamily(name, interpreter.family))
            return &interpreter;
    }
    return nullptr;
}

bool isOption(std::string_view argument)
{
    return argument.size() > 1 && (argument.front() == '-' || argument.front() == '+');
}

template <std::size_t N>
bool isListed(std::string_view argument, const std::array<std::string_view, N>& options)
{
    for (std::string_view option : options) {
        if (!option.empty() && argument == option)
            return true;
    }
    return false;
}

// Also "-cprint(1)": a one-letter option's value may follow it in the same argument.
bool isCodeOption(std::string_view argument, const Interpreter& interpreter)
{
    for (std::string_view option : interpreter.codeOptions) {
        if (option.empty())
            continue;
        if (argument == option || (option.size() == 2 && option[1] != '-' && argument.starts_with(option)))
            return true;
    }
    return false;
}

// The script an interpreter's command line runs: the first argument that is no option nor an
// option's value.
std::string_view scriptOf(const Interpreter& interpreter, const std::vector<std::string>& argv)
{
    const bool byOption = !interpreter.programOption.empty();
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string_view argument = argv[i];
        const bool hasNext = i + 1 < argv.size();
        if (byOption && argument == interpreter.programOption)
            return hasNext ? std::string_view(argv[i + 1]) : std::string_view();
        if (argument == "--")
            return hasNext && !byOption ? std::string_view(argv[i + 1]) : std::string_view();
        if (!isOption(argument))
            return byOption ? std::string_view() : argument;
        if (isCodeOption(argument, interpreter))
            return {};
        if (isListed(argument, interpreter.valueOptions))
            ++i;
    }
    return {};
}

// The names a process goes by.
struct ProcessNames {
    std::string_view program;
    std::string_view comm;
    std::string_view firstArgument;
    std::string_view script;
};

ProcessNames namesOf(const ProcessInfo& process)
{
    ProcessNames names;
    names.program = fileName(process.exePath, kUnixSeparators);
    names.comm = process.comm;
    if (!process.argv.empty())
        names.firstArgument = fileName(process.argv.front(), kAnySeparators);
    const Interpreter* interpreter = interpreterNamed(names.firstArgument);
    if (!interpreter)
        interpreter = interpreterNamed(names.program);
    if (interpreter)
        names.script = fileName(scriptOf(*interpreter, process.argv), kUnixSeparators);
    return names;
}

bool commIsProgram(std::string_view program, std::string_view comm, bool windows)
{
    if (sameName(program, comm, windows))
        return true;
    return comm.size() == kCommLength && program.size() > kCommLength
        && sameName(program.substr(0, kCommLength), comm, windows);
}

bool runs(std::string_view program, bool windows, const ProcessNames& names)
{
    return sameName(program, names.program, windows) || commIsProgram(program, names.comm, windows)
        || sameName(program, names.firstArgument, windows) || sameName(program, names.script, windows);
}

}  // namespace

ProgramMatcher::ProgramMatcher(const std::vector<std::string>& programs)
{
    m_programs.reserve(programs.size());
    for (const std::string& program : programs) {
        const std::string_view name = fileName(program, kAnySeparators);
        m_programs.push_back({std::string(name), isWindowsName(name)});
    }
}

std::optional<std::size_t> ProgramMatcher::match(const ProcessInfo& process) const
{
    const ProcessNames names = namesOf(process);
    for (std::size_t i = 0; i < m_programs.size(); ++i) {
        const Program& program = m_programs[i];
        if (!program.name.empty() && runs(program.name, program.windows, names))
            return i;
    }
    return std::nullopt;
}

bool runsProgram(std::string_view program, const ProcessInfo& process)
{
    return ProgramMatcher(std::vector<std::string>{std::string(program)}).match(process).has_value();
}

}  // namespace kestrion
