/*
 * Gives the code box's buttons their work: a conversion reads the box, and its result goes to the
 * clipboard, back into the box and into the leftover count.
 */
#include "convert_app/code_conversion.h"

#include "convert_app/converter_controls.h"
#include "convert_rules/leftover_scan.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace dede {

// The first option turns slide blocks on, which the command line leaves to --slides.
std::string convert_pc_code(std::string_view text, bool complete) {
    return convert_template(text, TemplateKind::pc, {true, complete});
}

std::string convert_mobile_code(std::string_view text, bool complete) {
    return convert_template(text, TemplateKind::mobile, {true, complete});
}

// The unnamed flag lets the function fit TextConversion; it has no effect.
std::string convert_pc_search_code(std::string_view text, bool) { return convert_pc_search_list(text); }

std::string convert_mobile_search_code(std::string_view text, bool) {
    return convert_mobile_search_list(text);
}

void convert_code_box(Form& form, TextConversion conversion) {
    const std::string converted =
        conversion(form.text(converter::kCodeBox), form.is_checked(converter::kCompleteBox));
    form.set_clipboard(converted);
    form.set_text(converter::kCodeBox, converted);
    // Counted in the result, so three tags left over give "未转换：3 处".
    form.set_text(converter::kLeftoverLabel,
                  "未转换：" + std::to_string(find_leftovers(converted).size()) + " 处");
}

void insert_snippet(Form& form, std::string_view snippet) {
    form.set_text(converter::kCodeBox, snippet);
    form.set_text(converter::kLeftoverLabel, "");
}

void clear_code_box(Form& form) {
    form.set_text(converter::kCodeBox, "");
    form.set_text(converter::kLeftoverLabel, "");
}

}  // namespace dede
