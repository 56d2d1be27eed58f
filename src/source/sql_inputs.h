#pragma once
// Checks of the texts that the source queries splice into SQL, run before
// anything is connected, so no box can change what a statement does: the
// messages that refuse a box, and the checks of the login and the prefix.

#include <optional>
#include <string>
#include <string_view>

// The checks themselves, which the site profile shares.
#include "common/input_checks.h"

namespace dede {

class Form;
struct SourceSettings;

// Messages for refused boxes.
inline constexpr std::string_view kPrefixRefused = "DEDE数据表前缀只能填写字母、数字和下划线。";
inline constexpr std::string_view kCustomTableRefused = "自定义模型表名只能填写字母、数字和下划线。";
inline constexpr std::string_view kCustomChannelRefused = "自定义模型ID只能填写一个整数，例如 17";
inline constexpr std::string_view kCategoryIdsRefused = "DEDE分类ID只能填写用英文逗号隔开的数字，例如 1,2,5";
inline constexpr std::string_view kCustomCategoryIdsRefused =
    "自定义模型分类ID只能填写用英文逗号隔开的数字，例如 1,2,5";

inline constexpr std::string_view kSourcePortRefused = "DEDE数据库端口只能填写1到65535之间的整数，例如 3306";
inline constexpr std::string_view kSourcePasswordRefused =
    "DEDE数据库密码不能含有空字符（NUL），请重新填写。";

// The message that refuses the connection boxes of "DE数据库", or nothing.
[[nodiscard]] std::optional<std::string_view> source_login_refusal(const SourceSettings& settings);

// Tells the user and returns false when the table prefix is refused.
[[nodiscard]] bool check_table_prefix(Form& form, const SourceSettings& settings);

}  // namespace dede
