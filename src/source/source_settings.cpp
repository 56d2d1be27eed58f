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
    return error == std::errc() && stop == end && seconds > 0 ? seconds : kIoTimeoutSeconds;
}

SourceSettings read_source_settings(const Form& form) {
    SourceSettings settings;
    settings.host = form.text("编辑框8");
    settings.account = form.text("编辑框9");
    settings.password = form.text("编辑框10");
    settings.port = port_from_text(form.text("编辑框13"));
    settings.table_prefix = form.text("编辑框11");
    settings.database = form.text("编辑框12");
    settings.io_timeout_seconds = io_timeout_seconds();
    return settings;
}

int port_from_text(std::string_view text) {
    const std::string folded = fold_full_width(text);
    std::string_view digits = folded;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!digits.empty() && blank(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && blank(digits.back())) digits.remove_suffix(1);
    if (digits.empty()) return 0;
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    const bool whole = error == std::errc() && end == digits.data() + digits.size() && digits.front() != '-';
    return whole && port >= 1 && port <= 65535 ? port : kRefusedPort;
}

LoginProblem login_problem(const SourceSettings& settings) {
    if (settings.port < 0 || settings.port > 65535) return LoginProblem::port;
    if (settings.password.find('\0') != std::string::npos) return LoginProblem::password;
    return LoginProblem::none;
}

}  // namespace dede
