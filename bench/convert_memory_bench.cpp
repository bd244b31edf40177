// Peak memory of `ferrowick-cli convert X.syx X.mid` against that of
// `ferrowick-cli info X.syx` on the same file, both run as the user runs
// them. Saving writes event by event, with the channel rule applied on the
// way out, so converting needs hardly more than reading and showing the dump
// does. Target: convert's peak at most 1.2 times info's.
//
// File: COUNT Korvel preset messages of 8 bytes, a dump whose messages carry
// a MIDI channel (all but the first on channel 10), so the rule changes bytes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kTarget = 1.2;

std::string scratchPath(const char* extension)
{
    return (std::filesystem::temp_directory_path() / ("convert_memory_bench_" + std::to_string(::getpid()) + extension))
        .string();
}

void writeDump(const std::string& path, std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count * 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t message[8] = {0xF0,
                                         0x31,
                                         0x00,
                                         0x59,
                                         static_cast<std::uint8_t>(i == 0 ? 0x00 : 0x09),
                                         static_cast<std::uint8_t>(i & 0x7F),
                                         0x22,
                                         0xF7};
        bytes.insert(bytes.end(), message, message + 8);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs ferrowick-cli with its output thrown away; its peak resident size in
// KiB, or -1 when it failed.
long peakKilobytesOf(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(FERROWICK_CLI)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDOUT_FILENO);
        ::execv(FERROWICK_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void BM_ConvertPeakMemory(benchmark::State& state)
{
    const std::string syx = scratchPath(".syx");
    const std::string mid = scratchPath(".mid");
    writeDump(syx, static_cast<std::size_t>(state.range(0)));
    long info = -1;
    long convert = -1;
    for (auto _ : state) {
        info = peakKilobytesOf({"info", syx});
        convert = peakKilobytesOf({"convert", syx, mid});
    }
    std::filesystem::remove(syx);
    std::filesystem::remove(mid);
    if (info <= 0 || convert <= 0) {
        state.SkipWithError("ferrowick-cli failed");
        return;
    }
    const double ratio = static_cast<double>(convert) / static_cast<double>(info);
    state.counters["info_MiB"] = static_cast<double>(info) / 1024.0;
    state.counters["convert_MiB"] = static_cast<double>(convert) / 1024.0;
    state.counters["convert_per_info"] = ratio;
    char label[96];
    std::snprintf(label, sizeof label, "convert peaks at %.2f x info (target <= %.1f): %s", ratio, kTarget,
                  ratio <= kTarget ? "met" : "MISSED");
    state.SetLabel(label);
}

} // namespace

BENCHMARK(BM_ConvertPeakMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
