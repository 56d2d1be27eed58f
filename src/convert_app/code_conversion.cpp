/*
 * Runs a conversion on the text of the code box and writes the result back through the form, with
 * the count of leftovers in a label; the snippet and clear operations replace the text and empty
 * that label.
 */
#include "convert_app/code_conversion.h"

#include "convert_app/converter_controls.h"
#include "convert_rules/leftover_scan.h"
#include "convert_rules/pipelines.h"

namespace dede {

std::string convert_pc_code(std::string_view text) { return convert_pc_template(text, true); }

std::string convert_mobile_code(std::string_view text) { return convert_mobile_template(text, true); }

void convert_code_box(Form& form, TextConversion conversion) {
    // The text is converted once, so clipboard, box and count all come from the same result.
    const std::string converted = conversion(form.text(converter::kCodeBox));
    form.set_clipboard(converted);
    form.set_text(converter::kCodeBox, converted);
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
