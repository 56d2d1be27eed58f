#include "convert_app/folder_conversion.h"

#include "convert_app/batch_conversion.h"
#include "convert_app/converter_controls.h"

namespace dede {
void choose_source_folder(Form& form) {
    const std::string folder = form.choose_folder("请选择文件夹").value_or("");
    form.set_text(converter::kFolderBox, folder);
    if (folder.empty()) return;
    form.set_list_items(converter::kFileList, {});
    form.process_events();
    form.set_list_items(converter::kFileList, list_folder_files(folder));
}

void convert_folder(Form& form, const std::string& program_dir) {
    // The result folders are made before anything else, even when the run
    // stops at the check below.
    create_result_folders(program_dir);
    if (form.text(converter::kFolderBox).empty()) {
        form.message("请先设置打开文件目录");
        return;
    }
    convert_files(form.list_items(converter::kFileList), program_dir);
    form.message(result_folders_message(program_dir));
    form.open_folder(program_dir);
}

}  // namespace dede
