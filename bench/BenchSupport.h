// What every benchmark here shares: a temporary folder, plain file reads and writes for the baselines
// (through streams, and with one system call each), wall-clock registration, and a reporter that prints each
// measured path's ratio against its baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;

// The benchmark's own folder, removed with its files at the end.
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "postrix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~Sandbox() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The least a whole-file read can cost: open, fstat, one read, close.
inline std::string ReadRaw(const fs::path& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot read " + path.string());
    }
    struct stat status {};
    std::string bytes;
    if (::fstat(fd, &status) == 0) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        ssize_t const n = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The same replace the program's writes do (temporary file, fsync, rename), without any of its rules.
inline void WriteCrashSafe(const fs::path& path, const std::string& bytes) {
    std::string const temp = path.string() + ".tmp";
    int const fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + temp);
    }
    bool ok =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot write " + temp);
    }
}

inline void WritePlain(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Console output as usual, and the time per iteration of each benchmark kept for the ratios: the median
// of the repetitions when a benchmark repeats, else its one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            bool const median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median)) {
                seconds_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "label: 1.80x", when both ran (a --benchmark_filter may have left one out).
    void PrintRatio(const std::string& label, const std::string& measured,
                    const std::string& baseline) const {
        auto const m = seconds_.find(measured);
        auto const b = seconds_.find(baseline);
        if (m != seconds_.end() && b != seconds_.end() && b->second > 0) {
            double const ratio = m->second / b->second;
            std::cout << label << ": " << std::fixed << std::setprecision(2) << ratio << "x\n";
        }
    }

    // "label: 12.3 ms", the time per iteration, when it ran.
    void PrintTime(const std::string& label, const std::string& measured) const {
        auto const m = seconds_.find(measured);
        if (m != seconds_.end()) {
            std::cout << label << ": " << std::fixed << std::setprecision(1) << m->second * 1e3 << " ms\n";
        }
    }

private:
    std::map<std::string, double> seconds_;
};

// File work waits on the disk, so the runs are timed (and sized) by the wall clock, not the CPU.
template <typename Body>
benchmark::internal::Benchmark* Register(const char* name, Body body,
                                         benchmark::TimeUnit unit = benchmark::kMicrosecond) {
    return benchmark::RegisterBenchmark(name,
                                        [body](benchmark::State& state) {
                                            for (auto _ : state) {
                                                body();
                                            }
                                        })
        ->Unit(unit)
        ->UseRealTime();
}

} // namespace bench
