#pragma once
// What NuvokCMS will not show: the tags its read path removes from a body
// when a page shows it (an embedded video in <iframe>, <embed> or <object>,
// a <script>, a form's controls). The migrated items whose bodies hold one
// are named, so that the webmaster knows which pages lose what before the switch.

#include <string>
#include <vector>

#include "site_verify/verification.h"

namespace dede {
class MigrationMap;
}

namespace dede::site_verify {

// The tags of `body` (HTML as shown) that NuvokCMS removes, each once, in the order of the table.
std::vector<std::string> stripped_tags(std::string_view body);

// Adds each migrated item (and single page) whose body holds such a tag to
// the missing items as `tags_stripped`, with the tags; false when the target
// did not answer.
[[nodiscard]] bool add_stripped_bodies(MigrationMap& map, Verification& verification);

}  // namespace dede::site_verify
