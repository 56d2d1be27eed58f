#pragma once
// The files step as a step of the whole-site run: after the rows, the
// addresses the run collected are copied or downloaded, with progress and
// stop as for every step.

#include <string_view>

#include "site_run/run_steps.h"

namespace dede::site_migration {

class StepTracker;

// What a run stopped during its files step (or `dede2nuvok files`) says.
inline constexpr std::string_view kFilesStoppedMessage =
    "已停止：已写入的数据和已复制的文件都已保存，再次运行同一命令会从中断处继续。";

// False when a stop ended it.
bool run_files_step(RunContext& context, StepTracker& tracker);

}  // namespace dede::site_migration
