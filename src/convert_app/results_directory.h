#pragma once
// Where the converter puts its two result folders when nothing says otherwise.

#include <string>

namespace dede {

// Beside the program (`program_dir`), as always, when that folder can be
// written: a build tree, or the program copied into a folder of its own. An
// installed program (PREFIX/bin beside PREFIX/share/doc/dede2nuvok) never
// writes into its folder, whoever runs it: like a program whose folder cannot
// be written, it puts its results into the current folder, or into the home
// folder when that cannot be written either (a menu may start a program
// anywhere). When none can be written, `program_dir` for a program that is
// not installed; an installed one keeps to the current folder (the home
// folder, the temporary folder when that is its own), where the writes then
// fail with their messages.
std::string results_directory(const std::string& program_dir);

}  // namespace dede
