#pragma once
// The rule set a conversion uses: the one for PC templates or the one for
// mobile templates.

namespace dede {

enum class TemplateKind { pc, mobile };

}  // namespace dede
