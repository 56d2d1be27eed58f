#include "mysql_target/run_lock.h"

#include <optional>
#include <string>

#include "mysql_target/target_connection.h"
#include "source/source_connection.h"

namespace dede::mysql_target {

namespace {

// Named on the server's side by a hash of the whole database name (a lock
// name holds at most 64 characters): two databases never share a lock, and
// the lock is the server's, so its host and port need no part in the name.
constexpr std::string_view kLockName = "CONCAT('dede2nuvok:', LEFT(SHA2(DATABASE(), 256), 52))";

std::optional<std::string> first_value(SourceConnection& connection, const std::string& statement) {
    std::optional<ResultSet> result = query_target(connection, statement);
    if (!result || !result->first_row() || result->field_count() == 0) return std::nullopt;
    return std::string(result->field_at(0));
}

class NamedLock : public RunLock {
public:
    NamedLock(SourceConnection connection, std::string id)
        : connection_(std::move(connection)), id_(std::move(id)) {}

    // The lock ends with its connection (a KILL on the server, an idle
    // connection reaped, a proxy that dropped it): the server must still
    // answer on it, and name it as the lock's holder.
    std::string lost() override {
        const auto holder = first_value(connection_, "SELECT IS_USED_LOCK(" + std::string(kLockName) + ")");
        if (!holder) return "持有锁的连接已断开：" + connection_.error();
        if (*holder != id_) return "锁已不属于本次运行的连接";
        return {};
    }

private:
    SourceConnection connection_;  // closing it ends the lock
    std::string id_;               // its connection id on the server
};

}  // namespace

RunLockAnswer take_run_lock(const SourceSettings& settings) {
    RunLockAnswer answer;
    std::optional<SourceConnection> connection = connect_target(settings);
    if (!connection) {
        answer.error = "无法连接NUVOKCMS MYSQL数据库 " + settings.host + ":" + std::to_string(settings.port);
        return answer;
    }
    // The holder only waits: the server must not close it as idle during a
    // long run. A server that refuses leaves its own timeout, which a lost
    // lock then tells.
    static_cast<void>(connection->execute("SET SESSION wait_timeout = 31536000"));
    const auto taken = first_value(*connection, "SELECT GET_LOCK(" + std::string(kLockName) + ", 0)");
    if (!taken || (*taken != "1" && *taken != "0")) {
        answer.error = connection->error();
    } else if (*taken == "1") {
        const auto id = first_value(*connection, "SELECT CONNECTION_ID()");
        if (!id) {
            answer.error = connection->error();
            return answer;
        }
        answer.lock = std::make_unique<NamedLock>(std::move(*connection), *id);
    } else {
        answer.busy = true;
        // The holder has sent nothing since it took the lock.
        answer.since =
            first_value(*connection,
                        "SELECT DATE_FORMAT(NOW() - INTERVAL TIME SECOND, '%Y-%m-%d %H:%i:%s') FROM "
                        "information_schema.PROCESSLIST WHERE ID = IS_USED_LOCK(" +
                            std::string(kLockName) + ")")
                .value_or("");
    }
    return answer;
}

}  // namespace dede::mysql_target
