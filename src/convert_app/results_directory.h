#pragma once
// Where the converter puts its two result folders when nothing says otherwise.

#include <string>

namespace dede {

// Beside the program (`program_dir`), as always, when that folder can be
// written: a build tree, or the program copied into a folder of its own. An
// installed program's folder (/usr/bin) cannot be, so its results go into the
// current folder, or into the home folder when that cannot be written either
// (a menu may start a program anywhere). `program_dir` when none can.
std::string results_directory(const std::string& program_dir);

}  // namespace dede
