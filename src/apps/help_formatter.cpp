/*
 * Lays out CLI11's help with translated labels, which the constructor stores and the overrides
 * read back, and pads by the columns a terminal shows.
 */
#include "apps/help_formatter.h"

#include "common/text.h"

namespace dede::apps {

std::size_t display_columns(std::string_view text) {
    std::size_t columns = 0;
    // The lead byte gives the length of its sequence, so the loop steps by whole characters: "用法："
    // is nine bytes but counts six columns.
    for (std::size_t i = 0; i < text.size(); i += utf8_sequence_length(static_cast<unsigned char>(text[i])))
        columns += utf8_sequence_length(static_cast<unsigned char>(text[i])) >= 3 ? 2 : 1;
    return columns;
}

HelpFormatter::HelpFormatter(const Dede2nuvokTexts& texts) : chinese_(texts.language == Language::chinese) {
    label("Usage", std::string(texts.usage));
    label("OPTIONS", std::string(texts.options));
    label("SUBCOMMAND", std::string(texts.subcommand));
    label("SUBCOMMANDS", std::string(texts.subcommand));
    label("REQUIRED", std::string(texts.required));
    label("Positionals", std::string(texts.positionals_group));
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    std::string usage = CLI::Formatter::make_usage(app, std::move(name));
    // The full-width colon brings its own blank, so it replaces both the colon and the space after
    // the label.
    if (chinese_ && usage.starts_with(get_label("Usage") + ": "))
        usage.replace(get_label("Usage").size(), 2, "：");
    return usage;
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool is_positional) const {
    std::string line = "  " + make_option_name(option, is_positional) + make_option_opts(option);
    const std::size_t columns = display_columns(line);
    // A name that exactly fills the column takes the other branch, or its description would follow
    // without a gap.
    if (columns < get_column_width()) {
        line.append(get_column_width() - columns, ' ');
    } else {
        line += "\n" + std::string(get_column_width(), ' ');
    }
    return line + make_option_desc(option) + "\n";
}

}  // namespace dede::apps
