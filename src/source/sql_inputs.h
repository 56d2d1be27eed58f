#pragma once
// Checks of the texts that the source queries splice into SQL, run before
// anything is connected, so no box can change what a statement does.

#include <optional>
#include <string>
#include <string_view>

namespace dede {

class Form;
struct SourceSettings;

// Letters, digits and underscores only (an empty text passes).
bool is_sql_name(std::string_view text);

// An optional minus sign and digits, blanks allowed around.
bool is_whole_number(std::string_view text);

// Category ids separated by commas, blanks allowed, one trailing comma
// tolerated (the id buttons write one). Gives the list as it goes into
// "in (...)", or nothing when the text is not such a list. A blank text gives
// an empty list.
std::optional<std::string> id_list_for_sql(std::string_view text);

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
std::optional<std::string_view> source_login_refusal(const SourceSettings& settings);

// Tells the user and returns false when the table prefix is refused.
bool check_table_prefix(Form& form, const SourceSettings& settings);

}  // namespace dede
