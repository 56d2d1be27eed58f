/*
 * Turns the outcome of the login and prefix checks into user messages: the login check returns its
 * text, the prefix check shows it itself.
 */
#include "source/sql_inputs.h"

#include "common/form.h"
#include "source/source_settings.h"

namespace dede {

// The returned view points at a constant, so it outlives `settings`.
std::optional<std::string_view> source_login_refusal(const SourceSettings& settings) {
    switch (login_problem(settings)) {
        case LoginProblem::port:
            return kSourcePortRefused;
        case LoginProblem::password:
            return kSourcePasswordRefused;
        case LoginProblem::none:
            break;
    }
    return std::nullopt;
}

bool check_table_prefix(Form& form, const SourceSettings& settings) {
    if (is_sql_name(settings.table_prefix)) return true;
    form.message(kPrefixRefused);
    return false;
}

}  // namespace dede
