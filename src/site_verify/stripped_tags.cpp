#include "site_verify/stripped_tags.h"

#include <array>
#include <string_view>

#include "common/text.h"
#include "site_run/run_steps.h"
#include "target_rows/migration_map.h"
#include "target_rows/stored_text.h"

namespace dede::site_verify {

namespace {

// The tags NuvokCMS's HTML filter removes from a body whose loss a visitor
// sees: what they show goes (a video, an applet, a drawing, a form's
// controls) or their code turns up as text. Those that only frame a page
// (body, head, meta, link, base ...) take nothing visible with them.
constexpr std::array<std::string_view, 14> kStrippedTags{"iframe", "embed",  "object", "script",   "applet",
                                                         "svg",    "math",   "frame",  "frameset", "form",
                                                         "input",  "button", "select", "textarea"};

bool name_ends(std::string_view text, std::size_t at) {
    if (at >= text.size()) return true;
    const char c = text[at];
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-');
}

}  // namespace

std::vector<std::string> stripped_tags(std::string_view body) {
    const std::string lower = ascii_lower(body);
    std::vector<std::string> found;
    for (const std::string_view tag : kStrippedTags) {
        const std::string open = "<" + std::string(tag);
        for (std::size_t at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
            if (name_ends(lower, at + open.size())) {
                found.emplace_back(tag);
                break;
            }
        }
    }
    return found;
}

bool add_stripped_bodies(MigrationMap& map, Verification& verification) {
    // The bodies are stored escaped ("<" as "&lt;"): only those that may hold a tag are read.
    std::vector<std::string> stored;
    for (const std::string_view tag : kStrippedTags) stored.push_back("&lt;" + std::string(tag));
    const std::vector<std::string_view> parts(stored.begin(), stored.end());
    for (std::int64_t after = 0;;) {
        const auto entries = map.bodies_holding(parts, after, site_migration::kRunBatchSize);
        if (!entries) return false;
        if (entries->empty()) return true;
        for (const auto& entry : *entries) {
            after = entry.nuvok_id;
            const std::vector<std::string> tags = stripped_tags(shown_text(entry.body));
            if (tags.empty()) continue;
            std::string named;
            for (const std::string& tag : tags) (named.empty() ? named : named += ", ") += "<" + tag + ">";
            verification.missing.push_back(
                {entry.kind, entry.dede_id, 0, shown_text(entry.title), MissingReason::tags_stripped, named});
        }
    }
}

}  // namespace dede::site_verify
