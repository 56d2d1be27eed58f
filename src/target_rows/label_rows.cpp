/*
 * Builds the zq_label rows and holds the UTF-8 cut that keeps their descriptions, and those of
 * extended fields, within length.
 */
#include "target_rows/label_rows.h"

#include <array>

namespace dede {
namespace {

constexpr std::array<std::string_view, 8> kLabelColumns{
    "name", "value", "type", "description", "create_user", "update_user", "create_time", "update_time"};
constexpr std::size_t kDescriptionLength = 30;

}  // namespace

std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size(); ++end) {
        const bool continuation = (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
        // Stops at the lead byte of the character after the last one wanted, so none is split: one
        // character of "中a" ends at byte 3.
        if (!continuation && characters++ == count) break;
    }
    return std::string(text.substr(0, end));
}

InsertRow label_row(std::string name, std::string value, std::string_view description, std::string_view now) {
    return InsertRow{
        "zq_label",
        kLabelColumns,
        {std::move(name), std::move(value), "5", first_characters(description, kDescriptionLength), "admin",
         "admin", std::string(now), std::string(now)}};
}

}  // namespace dede
