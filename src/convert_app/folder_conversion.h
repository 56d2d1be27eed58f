#pragma once
// The operations of the page "文件批量转换": choosing and listing a folder, and
// converting the listed files into the result folders beside the program.

#include <string>

#include "common/form.h"

namespace dede {

// "打开目录": the chosen folder goes into the folder box and its own files
// replace the file list; a cancelled dialog empties the box and keeps the list.
void choose_source_folder(Form& form);

// Lists the folder box's folder again, with its subfolders when "包含子文件夹"
// is ticked; an empty folder box leaves the list as it is.
void list_source_folder(Form& form);

// "一键批量转换": converts every listed file into `program_dir`/jieguo_PC or
// jieguo_M (below its subfolder when "包含子文件夹" is ticked), reports where
// the results are and what is left for the hand, and opens `program_dir`.
void convert_folder(Form& form, const std::string& program_dir);

}  // namespace dede
