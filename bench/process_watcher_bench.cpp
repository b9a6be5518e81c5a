#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/process_watcher.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

constexpr int kFakeProcesses = 500;

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A /proc folder of fake processes, with the kernel's files the watcher reads.
class FakeProc {
public:
    explicit FakeProc(int processes)
    {
        std::string pattern = (fs::temp_directory_path() / "kestrion-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        for (int pid = 1; pid <= processes; ++pid) {
            const fs::path dir = m_root / std::to_string(pid);
            fs::create_directory(dir);
            std::string stat = std::to_string(pid) + " (proc" + std::to_string(pid) + ") S";
            for (int field = 4; field < 22; ++field)
                stat += " 0";
            writeFile(dir / "stat", stat + " " + std::to_string(1000 + pid) + " 8192 200\n");
            writeFile(dir / "cmdline", std::string("/usr/bin/proc\0--flag\0", 21));
            fs::create_symlink("/usr/bin/proc", dir / "exe");
        }
    }
    ~FakeProc()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    FakeProc(const FakeProc&) = delete;
    FakeProc& operator=(const FakeProc&) = delete;

    std::string root() const { return m_root.string(); }

private:
    fs::path m_root;
};

// A poll where nothing started or ended: the cost of the timer's tick while no game starts.
void BM_PollNoChange(benchmark::State& state)
{
    const FakeProc proc(kFakeProcesses);
    ProcessWatcher watcher(proc.root());
    watcher.poll();
    for (auto _ : state)
        benchmark::DoNotOptimize(watcher.poll());
    state.counters["processes"] = kFakeProcesses;
}
BENCHMARK(BM_PollNoChange)->Unit(benchmark::kMicrosecond);

// The same on this machine's /proc, whose listing costs the kernel more than a plain folder's;
// a process started or ended meanwhile adds its reads.
void BM_PollSystem(benchmark::State& state)
{
    ProcessWatcher watcher;
    watcher.poll();
    for (auto _ : state)
        benchmark::DoNotOptimize(watcher.poll());
}
BENCHMARK(BM_PollSystem)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrion

BENCHMARK_MAIN();
