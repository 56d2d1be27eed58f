// The converter's command line as a shell runs it: output that cannot be
// written shows in the exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/scratch_folder.h"

namespace dede {
namespace {

// The exit code is defined only after a normal exit. A command ended by a signal gives -1, which
// matches none of the expected values.
int shell_status(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConvertProgram, FullOrClosedStandardOutputExitsNonZero) {
    ScratchFolder folder;
    const std::string input = folder.write("in.htm", "{dede:global.cfg_tel/}");
    folder.write("site/a.htm", "x");
    const std::string program = std::string("'") + DEDE_TPL_CONVERT + "'";
    const std::string convert = program + " convert --pc < '" + input + "'";
    const std::string batch =
        program + " batch '" + folder.file("site") + "' --out '" + folder.file("out") + "'";
    // The plain runs come first, to show that both commands succeed when their output is accepted.
    EXPECT_EQ(shell_status(convert + " > /dev/null"), 0);
    EXPECT_EQ(shell_status(batch + " > /dev/null"), 0);
    for (const std::string& command : {convert, batch}) {
        // Writing to /dev/full fails for lack of space, while the next command closes the
        // descriptor altogether. Both must end in status 1.
        EXPECT_EQ(shell_status(command + " > /dev/full 2>/dev/null"), 1) << command;
        EXPECT_EQ(shell_status(command + " >&- 2>/dev/null"), 1) << command;
    }
}

}  // namespace
}  // namespace dede
