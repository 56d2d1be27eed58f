#pragma once
// Where and why a profile was refused, worded in English or in Chinese: the
// window says it in Chinese, dede2nuvok in the language of the user's locale.

#include <filesystem>
#include <string>

#include "common/language.h"

namespace dede::site_profile {

// What is wrong. Each fault has one wording per language (profile_error.cpp).
enum class ProfileFault {
    no_such_file,
    not_a_file,
    unreadable,
    not_toml,                   // with the parser's description in `value`
    not_toml_on_password_line,  // the description could quote the password
    unknown_key,
    wrong_type,  // `expected`, `found`
    required,
    empty,
    port_range,
    not_sql_name,
    target_kind,   // the kind in `value`
    unknown_part,  // the part in `value`
    category_id,
    category_code,
    category_id_twice,
    category_ids,
    expected_category_ids,
    expected_number,
    too_many_fields,
    not_an_address,  // the address in `value`
    not_with_backup,
    template_start,
    template_token,  // the template in `value`
    template_chars,
    template_dots,
    template_page,
    not_a_site_address,  // the address in `value`
};

// The kinds of value that a wrong type names.
enum class ValueKind {
    nothing,
    string,
    whole_number,
    fraction,
    boolean,
    date_time,
    array,
    table,
    part_names,
    part_name,
    custom_model_tables,
    custom_fields,
    addresses,
    address,
};

// Nothing is opened or written when a profile is refused.
struct ProfileError {
    std::filesystem::path file{};
    int line = 0;       // 1-based; 0 when the fault has no line (a missing file, a missing key)
    std::string key{};  // dotted, e.g. "target.kind"; empty for a syntax error
    ProfileFault fault = ProfileFault::not_toml;
    std::string value{};  // what the wording quotes, never a password
    ValueKind expected = ValueKind::nothing;
    ValueKind found = ValueKind::nothing;

    // The fault in words, e.g. "expected a whole number, found a string".
    std::string message(Language language) const;
    // "FILE:LINE: KEY: MESSAGE", leaving out what is unknown.
    std::string text(Language language) const;
};

}  // namespace dede::site_profile
