/*
 * Reaches the log and the log box through Form's virtual methods.
 */
#include "common/form.h"

#include "common/execution_log.h"

namespace dede {

void Form::log_prepend(std::string_view line) { log().prepend(line); }

void Form::show_log() { set_text("执行记录", log().text()); }

}  // namespace dede
