#include "source/source_settings.h"

#include "common/form.h"
#include "common/text.h"

namespace dede {

SourceSettings read_source_settings(const Form& form) {
    SourceSettings settings;
    settings.host = form.text("编辑框8");
    settings.account = form.text("编辑框9");
    settings.password = form.text("编辑框10");
    settings.port = text_to_int(form.text("编辑框13"));
    settings.table_prefix = form.text("编辑框11");
    settings.database = form.text("编辑框12");
    return settings;
}

}  // namespace dede
