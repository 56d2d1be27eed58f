#include "convert_app/results_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_folder.h"

namespace dede {
namespace {

// Each case moves the current folder and HOME; both come back afterwards.
class ResultsDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        saved_cwd_ = std::filesystem::current_path();
        if (const char* home = std::getenv("HOME")) saved_home_ = home;
    }
    void TearDown() override {
        std::filesystem::current_path(saved_cwd_);
        if (saved_home_) {
            setenv("HOME", saved_home_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    std::filesystem::path saved_cwd_;
    std::optional<std::string> saved_home_;
};

// No folder of that name can be written; root may write into any existing one.
constexpr const char* kUnwritable = "/nonexistent/usr/bin";

TEST_F(ResultsDirectory, BesideTheProgramWhenItsFolderCanBeWritten) {
    ScratchFolder program;
    ScratchFolder current;
    std::filesystem::current_path(current.path());
    EXPECT_EQ(results_directory(program.path()), program.path());
}

TEST_F(ResultsDirectory, UnwritableProgramFolderUsesTheCurrentFolderThenHome) {
    ScratchFolder home;
    setenv("HOME", home.path().c_str(), 1);
    {
        ScratchFolder current;
        std::filesystem::current_path(current.path());
        EXPECT_EQ(results_directory(kUnwritable), current.path());
    }
    // The current folder is gone now.
    EXPECT_EQ(results_directory(kUnwritable), home.path());

    unsetenv("HOME");
    EXPECT_EQ(results_directory(kUnwritable), kUnwritable);
}

// PREFIX/bin of an installation: its folder can be written (as by root), and
// the package's documentation lies beside it.
struct Installation {
    Installation() {
        std::filesystem::create_directories(prefix.path() + "/bin");
        std::filesystem::create_directories(prefix.path() + "/share/doc/dede2nuvok");
    }
    std::string bin() const { return prefix.path() + "/bin"; }
    ScratchFolder prefix;
};

TEST_F(ResultsDirectory, InstalledProgramNeverWritesIntoItsFolderEvenWhenItCould) {
    const Installation installation;
    ScratchFolder home;
    setenv("HOME", home.path().c_str(), 1);
    {
        ScratchFolder current;
        std::filesystem::current_path(current.path());
        EXPECT_EQ(results_directory(installation.bin()), current.path());
    }
    // Started from its own folder: the home folder.
    std::filesystem::current_path(installation.bin());
    EXPECT_EQ(results_directory(installation.bin()), home.path());
    // Home is its folder too: neither, whatever can be written.
    setenv("HOME", installation.bin().c_str(), 1);
    EXPECT_NE(results_directory(installation.bin()), installation.bin());
    unsetenv("HOME");
    EXPECT_NE(results_directory(installation.bin()), installation.bin());

    // The same folder without the documentation beside it is a build tree.
    std::filesystem::remove_all(installation.prefix.path() + "/share");
    EXPECT_EQ(results_directory(installation.bin()), installation.bin());
}

}  // namespace
}  // namespace dede
