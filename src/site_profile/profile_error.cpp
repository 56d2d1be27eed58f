/*
 * Puts a refused profile's fault into words in the chosen language. The enum value of the fault or
 * of a value kind is the index into a table of wordings, whose placeholders are then filled from
 * the error's own members. message gives the fault alone; text puts the file, line and key before
 * it. The order of each table must therefore follow its enum exactly.
 */
#include "site_profile/profile_error.h"

#include "common/text.h"

namespace dede::site_profile {
namespace {

// Both views point at string literals, which live as long as the program, so in and kind_text can
// hand them out without copying.
struct Wording {
    std::string_view english;
    std::string_view chinese;
};

// In the order of ProfileFault; {value}, {expected} and {found} are filled in.
constexpr Wording kFaultWordings[] = {
    {"no such file", "没有这个文件"},
    {"not a file", "不是文件"},
    {"cannot read the profile", "无法读取配置"},
    {"not valid TOML: {value}", "不是有效的 TOML：{value}"},
    {"not valid TOML", "不是有效的 TOML"},
    {"unknown key", "未知的键"},
    {"expected {expected}, found {found}", "应为{expected}，实为{found}"},
    {"is required", "必须填写"},
    {"must not be empty", "不能为空"},
    {"must be between 1 and 65535", "必须在 1 到 65535 之间"},
    {"may hold only letters, digits and _", "只能包含字母、数字和 _"},
    {"must be \"sqlite\" or \"mysql\", not \"{value}\"",
     "必须是 \"sqlite\" 或 \"mysql\"，不能是 \"{value}\""},
    {"unknown part \"{value}\"", "未知的步骤 \"{value}\""},
    {"the category id must be a whole number", "分类ID必须是整数"},
    {"the category code must be a whole number", "分类编码必须是整数"},
    {"the category id is listed twice", "分类ID重复"},
    {"the category ids must be whole numbers", "分类ID必须都是整数"},
    {"expected category ids, e.g. [2, 3] or \"2,3\"", "应为分类ID，例如 [2, 3] 或 \"2,3\""},
    {"expected a whole number", "应为整数"},
    {"at most three fields", "最多三个字段"},
    {"\"{value}\" is not an address like \"http://www.example.com/path\"",
     "\"{value}\" 不是 \"http://www.example.com/path\" 这样的地址"},
    {"not with backup", "不能与 backup 同时使用"},
    {"must start with \"/\"", "必须以 \"/\" 开头"},
    {"unknown token in \"{value}\"", "\"{value}\" 中有未知的占位符"},
    {"may hold only letters, digits, - . _ ~ / and the tokens", "只能包含字母、数字、- . _ ~ / 和占位符"},
    {"must not hold . or .. segments", "不能包含 . 或 .. 路径段"},
    {"must hold {page}", "必须包含 {page}"},
    {"\"{value}\" is not an address like \"https://www.example.com\"",
     "\"{value}\" 不是 \"https://www.example.com\" 这样的地址"},
};
// Catches a fault added or removed without its wording, but not two wordings in the wrong order,
// which would give a fault the other's message. It names the last enumerator, so a fault appended
// after that one has to be named here instead.
static_assert(std::size(kFaultWordings) == static_cast<std::size_t>(ProfileFault::not_a_site_address) + 1);

// In the order of ValueKind.
constexpr Wording kKindWordings[] = {
    {"nothing", "空"},
    {"a string", "字符串"},
    {"a whole number", "整数"},
    {"a number with a fraction", "小数"},
    {"true or false", "true 或 false"},
    {"a date or time", "日期或时间"},
    {"an array", "数组"},
    {"a table", "表"},
    {"an array of part names", "步骤名称的数组"},
    {"a part name", "步骤名称"},
    {"[[custom_model]] tables", "[[custom_model]] 表"},
    {"an array of { field, target, position }", "{ field, target, position } 的数组"},
    {"an array of addresses", "地址的数组"},
    {"an address", "地址"},
};
static_assert(std::size(kKindWordings) == static_cast<std::size_t>(ValueKind::address) + 1);

// English is the fallback: whatever is not chinese gets it.
std::string_view in(const Wording& wording, Language language) {
    return language == Language::chinese ? wording.chinese : wording.english;
}

std::string_view kind_text(ValueKind kind, Language language) {
    return in(kKindWordings[static_cast<std::size_t>(kind)], language);
}

}  // namespace

// For wrong_type with expected whole_number and found string, "expected {expected}, found {found}"
// becomes "expected a whole number, found a string". A wording without placeholders passes through
// unchanged.
std::string ProfileError::message(Language language) const {
    std::string text(in(kFaultWordings[static_cast<std::size_t>(fault)], language));
    text = replace_all(text, "{expected}", kind_text(expected, language), false);
    text = replace_all(text, "{found}", kind_text(found, language), false);
    // Last: the value is the user's own text and may hold a brace.
    return replace_all(text, "{value}", value, false);
}

std::string ProfileError::text(Language language) const {
    std::string out = file.string();
    if (line > 0) out += (out.empty() ? "" : ":") + std::to_string(line);
    if (!key.empty()) out += (out.empty() ? "" : ": ") + key;
    out += (out.empty() ? "" : ": ") + message(language);
    return out;
}

}  // namespace dede::site_profile
