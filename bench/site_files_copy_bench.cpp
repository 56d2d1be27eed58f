// Copying a site's uploads: 10,000 files of 50 KB in 100 folders, from a
// DedeCMS root to an empty NuvokCMS root, beside `cp -r` of the same files
// in the same run. Target: the copy within 1.5x of `cp -r` (the counter
// x_cp). A rerun, where every file is already there and compared byte for
// byte, is timed too.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "site_files/site_file_copy.h"

namespace {

namespace fs = std::filesystem;
using namespace dede::site_files;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileSize = 50 * 1024;

struct Site {
    fs::path base = fs::temp_directory_path() / ("dede_copy_bench_" + std::to_string(::getpid()));
    fs::path dede = base / "dede";
    fs::path nuvok = base / "nuvok";
    fs::path cp_target = base / "cp";
    std::vector<std::string> addresses;

    Site() {
        fs::remove_all(base);
        std::string bytes(kFileSize, '\0');
        for (int folder = 0; folder < kFolders; ++folder) {
            const std::string relative = "uploads/allimg/" + std::to_string(200000 + folder);
            fs::create_directories(dede / relative);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                for (std::size_t i = 0; i < bytes.size(); i += 64)
                    bytes[i] = static_cast<char>(folder * 31 + file + i);
                const std::string name = relative + "/" + std::to_string(file) + ".jpg";
                std::ofstream(dede / name, std::ios::binary)
                    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                addresses.push_back("/" + name);
            }
        }
    }
    ~Site() { fs::remove_all(base); }

    void empty_targets() const {
        fs::remove_all(nuvok);
        fs::remove_all(cp_target);
        fs::create_directories(nuvok);
        fs::create_directories(cp_target);
    }
};

Site& site() {
    static Site instance;
    return instance;
}

bool copy_all(const Site& s, FileOutcome expected) {
    std::string error;
    const SiteFileCopy copy(s.dede, s.nuvok, error);
    if (!error.empty()) return false;
    for (const std::string& address : s.addresses) {
        if (copy.copy(address).outcome != expected) return false;
    }
    return true;
}

double seconds_of(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round times `cp -r` and the copy one after the other into empty
// targets, so both meet the same load on a shared machine.
void BM_SiteFileCopyBesideCpR(benchmark::State& state) {
    const Site& s = site();
    const std::string command =
        "cp -r '" + (s.dede / "uploads").string() + "' '" + s.cp_target.string() + "/'";
    double cp = 0;
    double copy = 0;
    for (auto _ : state) {
        s.empty_targets();
        cp += seconds_of([&] {
            if (std::system(command.c_str()) != 0) state.SkipWithError("cp -r failed");
        });
        s.empty_targets();
        copy += seconds_of([&] {
            if (!copy_all(s, FileOutcome::copied)) state.SkipWithError("a file was not copied");
        });
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["cp_ms"] = cp / rounds * 1000;
    state.counters["copy_ms"] = copy / rounds * 1000;
    state.counters["x_cp"] = copy / cp;
    state.counters["files"] = static_cast<double>(s.addresses.size());
}

void BM_SiteFileCopyRerun(benchmark::State& state) {
    site().empty_targets();
    if (!copy_all(site(), FileOutcome::copied)) state.SkipWithError("a file was not copied");
    for (auto _ : state) {
        if (!copy_all(site(), FileOutcome::already_there)) state.SkipWithError("a file was copied again");
    }
}

BENCHMARK(BM_SiteFileCopyBesideCpR)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiteFileCopyRerun)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
