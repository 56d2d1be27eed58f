#pragma once
// What dede2nuvok asks the person at a terminal: a password the profile and
// the environment leave out, and whether --fresh may empty the target or
// rollback remove what the migration wrote. Only
// when standard input and standard error are a terminal, so that scripts and
// services run as before. The questions speak Chinese, as the run does.

#include <string_view>

#include "site_profile/site_profile.h"

namespace dede::apps {

bool on_terminal();

// Asks, without echo, for the password of each database of the profile
// that has none (a backup is served without one).
void ask_missing_passwords(site_profile::SiteProfile& profile);

// Prints the question with " [y/N] " and reads the answer: true for y, yes or 是.
bool confirmed(std::string_view question);

// Names the target and the rows --fresh removes, and asks whether to go on;
// true at once when there is nothing to remove. A target that cannot be
// read is left to the run, which tells why.
bool confirm_fresh_start(const site_profile::SiteProfile& profile);

// Names what a rollback removes per kind, and asks whether to go on; true at
// once when the map is empty or cannot be read (the rollback tells why).
bool confirm_rollback(const site_profile::SiteProfile& profile);

}  // namespace dede::apps
