/*
 * Builds a label name from a block's kind and its lower-cased name, readable where the label rules
 * allow it and hashed otherwise.
 */
#include "common/nuvok_names.h"

#include <algorithm>

#include "common/sha256.h"
#include "common/text.h"

namespace dede {

namespace {

// A label's name: letters, digits, "_", "-" and "."; at most 100 characters.
constexpr std::size_t kLabelNameLength = 100;

bool label_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

}  // namespace

std::string label_name(NamedBlock block, std::string_view dede_name) {
    const std::string_view kind = block == NamedBlock::mytag ? "mytag" : "myad";
    const std::string name = ascii_lower(dede_name);
    // The limit covers the prefix too: "mytag_" leaves 94 characters for the name, "myad_" 95. An
    // empty name is hashed as well.
    if (!name.empty() && std::ranges::all_of(name, label_character) &&
        kind.size() + 1 + name.size() <= kLabelNameLength)
        return std::string(kind) + "_" + name;
    Sha256 hash;
    hash.add(name);
    return std::string(kind) + "-" + hash.hex().substr(0, 12);
}

}  // namespace dede
