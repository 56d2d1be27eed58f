#pragma once
// Names of the converter window's controls that its operations read and write.

#include <string_view>

namespace dede::converter {

inline constexpr std::string_view kCodeBox = "编辑框1";
inline constexpr std::string_view kLeftoverLabel = "标签1";  // "未转换：N 处" after a conversion
inline constexpr std::string_view kCompleteBox = "选择框2";  // "补全转换", ticked
inline constexpr std::string_view kFolderBox = "编辑框2";
inline constexpr std::string_view kSubfoldersBox = "选择框1";  // "包含子文件夹"
inline constexpr std::string_view kFileList = "列表框1";

}  // namespace dede::converter
