#pragma once
// `dede2nuvok check PROFILE --site URL`: the new site, page by page, as a
// visitor gets it; the report beside the target (or in --report).

#include <string>

#include "apps/dede2nuvok_texts.h"
#include "site_check/site_check.h"

namespace dede::apps {

struct CheckOptions {
    std::string file;
    std::string folder;
    bool reload = false;
    site_check::CheckSettings settings;
};

// 0 every page is right; 1 a page is wrong, the check stopped or failed, or
// the report could not be written; 2 usage and profile errors.
int check(const CheckOptions& options, const Dede2nuvokTexts& texts);

}  // namespace dede::apps
