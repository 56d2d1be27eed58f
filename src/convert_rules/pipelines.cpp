#include "convert_rules/pipelines.h"

#include "convert_rules/completing_stage.h"
#include "convert_rules/list_block_stages.h"
#include "convert_rules/page_bar_stage.h"
#include "convert_rules/page_fields_stage.h"
#include "convert_rules/site_tags_stage.h"
#include "convert_rules/slide_stage.h"
#include "convert_rules/template_kind.h"
#include "convert_rules/type_block_stages.h"

namespace dede {
namespace {

// The order matters where stages meet: the mobile page address goes before
// the site-wide rules break it, spacing is normalised before any other tag
// rule, arclist blocks go before list blocks, and attribute-less category
// blocks before those with attributes.
std::string convert_nine_stages(std::string_view text, TemplateKind kind, bool with_slides) {
    std::string result = convert_site_tags(convert_mobile_page_address(text));
    result = convert_page_fields(result);
    result = convert_arclist_blocks(result, kind);
    result = convert_list_blocks(result, kind);
    result = convert_pagelist(result);
    result = convert_plain_type_blocks(result, kind);
    result = convert_type_blocks(result, kind);
    if (with_slides) result = convert_myppt_blocks(result);
    return convert_likearticle_blocks(result, kind);
}

}  // namespace

std::string convert_pc_template(std::string_view text, bool with_slides) {
    return convert_nine_stages(text, TemplateKind::pc, with_slides);
}

std::string convert_mobile_template(std::string_view text, bool with_slides) {
    return convert_nine_stages(text, TemplateKind::mobile, with_slides);
}

std::string convert_template(std::string_view text, TemplateKind kind, ConversionOptions options) {
    const std::string nine = convert_nine_stages(text, kind, options.with_slides);
    return options.complete ? complete_template(text, nine, kind) : nine;
}

}  // namespace dede
