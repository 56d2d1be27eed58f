#pragma once
// dede2nuvok's help in the language of its texts: CLI11's labels, "用法：" as
// the other programs write it, and options aligned by terminal columns
// rather than bytes.

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>

#include "apps/dede2nuvok_texts.h"

namespace dede::apps {

// Terminal columns of a UTF-8 text: the Chinese characters and full-width
// marks of the help (three- and four-byte sequences) take two, others one.
std::size_t display_columns(std::string_view text);

class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(const Dede2nuvokTexts& texts);
    std::string make_usage(const CLI::App* app, std::string name) const override;
    std::string make_option(const CLI::Option* option, bool is_positional) const override;

private:
    bool chinese_;
};

}  // namespace dede::apps
