/*
 * Words a failed MySQL connection for the user. The error number is looked up in a small table of
 * plain sentences, and the number with the library's own words is put behind the sentence or
 * stands alone. The two other functions wrap that reason, one as a line of its own, one behind the
 * host and port, and both leave it out when it is empty.
 */
#include "source/connect_failure.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <array>
#include <string_view>

namespace dede {
namespace {

struct PlainReason {
    unsigned code;
    std::string_view sentence;
};

constexpr std::string_view kNoServer = "无法连接到服务器（地址或端口错误，或服务器没有运行）";

constexpr std::array kPlainReasons = {
    PlainReason{ER_ACCESS_DENIED_ERROR, "用户名或密码错误"},
    PlainReason{ER_BAD_DB_ERROR, "数据库不存在"},
    PlainReason{CR_CONNECTION_ERROR, kNoServer},
    PlainReason{CR_CONN_HOST_ERROR, kNoServer},
    PlainReason{CR_UNKNOWN_HOST, kNoServer},
};

}  // namespace

std::string connect_failure_reason(const ConnectFailure& failure) {
    // Both must be missing: words without a number are still reported, with 0 as the number.
    if (failure.code == 0 && failure.words.empty()) return {};
    std::string number = "MySQL错误 " + std::to_string(failure.code);
    if (!failure.words.empty()) number += "：" + failure.words;
    for (const PlainReason& reason : kPlainReasons)
        if (reason.code == failure.code) return std::string(reason.sentence) + "（" + number + "）";
    // A code outside the table, such as 1040, gives "MySQL错误 1040：" and the words.
    return number;
}

std::string reason_line(const ConnectFailure& failure) {
    const std::string reason = connect_failure_reason(failure);
    return reason.empty() ? reason : "原因：" + reason;
}

std::string cannot_connect_text(std::string_view database, const SourceSettings& settings,
                                const ConnectFailure& failure) {
    std::string text =
        "无法连接" + std::string(database) + " " + settings.host + ":" + std::to_string(settings.port);
    if (const std::string reason = reason_line(failure); !reason.empty()) text += "，" + reason;
    return text;
}

}  // namespace dede
