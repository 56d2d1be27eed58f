/*
 * Gathers the connection settings from the window's edit boxes and adds the timeout from the
 * environment; the socket is not read here and stays empty.
 */
#include "source/source_settings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/form.h"
#include "common/text.h"

namespace dede {

unsigned io_timeout_seconds() {
    const char* text = std::getenv("DEDE2NUVOK_MYSQL_TIMEOUT");
    if (!text || !*text) return kIoTimeoutSeconds;
    unsigned seconds = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, seconds);
    // The whole text must be a positive number that fits: "90" gives 90, while "90s", " 90", "-5"
    // and "0" give the default.
    return error == std::errc() && stop == end && seconds > 0 ? seconds : kIoTimeoutSeconds;
}

SourceSettings read_source_settings(const Form& form) {
    SourceSettings settings;
    settings.host = form.text("编辑框8");
    settings.account = form.text("编辑框9");
    settings.password = form.text("编辑框10");
    settings.port = text_to_int(form.text("编辑框13"));
    settings.table_prefix = form.text("编辑框11");
    settings.database = form.text("编辑框12");
    settings.io_timeout_seconds = io_timeout_seconds();
    return settings;
}

}  // namespace dede
