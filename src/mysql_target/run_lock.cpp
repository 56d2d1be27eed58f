#include "mysql_target/run_lock.h"

#include <optional>
#include <string>

#include "mysql_target/target_connection.h"
#include "source/source_connection.h"

namespace dede::mysql_target {

namespace {

// Named from the database on the server's side, within the 64 characters a lock name may have.
constexpr std::string_view kLockName = "CONCAT('dede2nuvok:', LEFT(DATABASE(), 50))";

class NamedLock : public RunLock {
public:
    explicit NamedLock(SourceConnection connection) : connection_(std::move(connection)) {}

private:
    SourceConnection connection_;  // closing it ends the lock
};

std::optional<std::string> first_value(SourceConnection& connection, const std::string& statement) {
    std::optional<ResultSet> result = query_target(connection, statement);
    if (!result || !result->first_row() || result->field_count() == 0) return std::nullopt;
    return std::string(result->field_at(0));
}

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
        answer.lock = std::make_unique<NamedLock>(std::move(*connection));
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
