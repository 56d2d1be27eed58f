/*
 * Reads robots.txt line by line into two rule sets, one for groups that name the program and one
 * for "*", and returns the first if such a group was seen. Consecutive user-agent lines share the
 * rules after them; several groups for the same program add up.
 */
#include "site_check/robots.h"

#include <algorithm>
#include <cstdlib>

#include "common/text.h"

namespace dede::site_check {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// Plain prefix match: "/a" also blocks "/ab". With no prefixes everything is allowed.
bool RobotsRules::allows(std::string_view path) const {
    return std::none_of(disallowed.begin(), disallowed.end(),
                        [path](const std::string& prefix) { return path.starts_with(prefix); });
}

RobotsRules read_robots(std::string_view text, std::string_view agent) {
    RobotsRules own, everyone;
    bool any_own = false;
    // The groups the current rules belong to; a user-agent line after rules starts a new group.
    bool for_own = false, for_everyone = false, in_rules = false;
    const std::string wanted = ascii_lower(agent);
    // `<=` is fine here: without a final newline, `end` becomes the text's size and `start` moves
    // one past it, which ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        line = trimmed(line.substr(0, line.find('#')));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string field = ascii_lower(trimmed(line.substr(0, colon)));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (field == "user-agent") {
            if (in_rules) for_own = for_everyone = in_rules = false;
            const std::string name = ascii_lower(value);
            if (name == "*") for_everyone = true;
            // The group's name may be a part of the agent: "dede" matches "dede2nuvok".
            if (name != "*" && !name.empty() && wanted.find(name) != std::string::npos)
                for_own = any_own = true;
            continue;
        }
        in_rules = true;
        for (auto [applies, rules] : {std::pair{for_own, &own}, std::pair{for_everyone, &everyone}}) {
            if (!applies) continue;
            // An empty Disallow forbids nothing; stored as a prefix it would match every path.
            if (field == "disallow" && !value.empty()) rules->disallowed.emplace_back(value);
            if (field == "crawl-delay") rules->crawl_delay = std::atof(std::string(value).c_str());
        }
    }
    // A group that names the program wins even if it holds no rules.
    return any_own ? own : everyone;
}

}  // namespace dede::site_check
