// Arbitrary bytes through both pipelines (with and without the completing
// stage) and both search-list conversions, as they come and after the
// command line's decoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert_app/batch_conversion.h"
#include "convert_rules/pipelines.h"
#include "convert_rules/search_list.h"

namespace {

void convert_all(std::string_view text) {
    (void)dede::convert_pc_template(text, true);
    (void)dede::convert_mobile_template(text, true);
    (void)dede::convert_template(text, dede::TemplateKind::pc, {false, true});
    (void)dede::convert_template(text, dede::TemplateKind::mobile, {true, true});
    (void)dede::convert_pc_search_list(text);
    (void)dede::convert_mobile_search_list(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    convert_all(bytes);
    const std::string decoded = dede::decode_template_bytes(bytes);
    if (decoded != bytes) convert_all(decoded);
    return 0;
}
