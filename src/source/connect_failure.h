#pragma once
// Why a MySQL connection could not be made: the client library's (or the
// server's) error number and words, and a plain sentence for the common
// cases, so that a wrong password, an unknown database and a stopped server
// no longer read alike.

#include <string>
#include <string_view>

#include "source/source_settings.h"

namespace dede {

struct ConnectFailure {
    unsigned code = 0;  // mysql_errno; 0 when no connection was tried
    std::string words;  // mysql_error
};

// "用户名或密码错误（MySQL错误 1045：Access denied for user ...）"; the
// number and words alone for the other cases; empty when nothing was tried.
std::string connect_failure_reason(const ConnectFailure& failure);

// The line below a message box's text: "原因：" and the reason; empty when
// there is none.
std::string reason_line(const ConnectFailure& failure);

// The whole-site run's words: "无法连接织梦数据库 HOST:PORT，原因：..."
// (`database` names the database), or without the reason when there is none.
std::string cannot_connect_text(std::string_view database, const SourceSettings& settings,
                                const ConnectFailure& failure);

}  // namespace dede
