#pragma once
// The DedeCMS page-number tag becomes the page bar.

#include <string>
#include <string_view>

namespace dede {

std::string convert_pagelist(std::string_view text);

}  // namespace dede
