#pragma once
// A site's robots.txt as a polite check reads it: the rules of the group
// that names the program, else of the group for every robot.

#include <string>
#include <string_view>
#include <vector>

namespace dede::site_check {

struct RobotsRules {
    std::vector<std::string> disallowed;  // path prefixes
    double crawl_delay = 0;               // seconds between requests; 0: none asked

    bool allows(std::string_view path) const;
};

// `agent`: the token the program's user agent starts with ("dede2nuvok").
RobotsRules read_robots(std::string_view text, std::string_view agent);

}  // namespace dede::site_check
