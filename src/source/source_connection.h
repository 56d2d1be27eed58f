#pragma once
// A DedeCMS connection over MariaDB Connector/C: one per operation (one per id
// batch), closed when the object goes away, on every path.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "source/connect_failure.h"
#include "source/source_settings.h"

struct st_mysql;
struct st_mysql_res;

namespace dede {

// The whole result of one SELECT, stored on the client, with a row cursor.
class ResultSet {
public:
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ~ResultSet();

    std::size_t row_count() const;
    // Puts the cursor on the first row; false when there is none.
    bool first_row();
    // Moves to the following row; false past the last one.
    bool next_row();
    // The field of the cursor's row, matched by exact name (the first column
    // of that name wins). NULL, a missing name or no current row read as "".
    std::string_view field_text(std::string_view name) const;
    // The same by position, for results whose columns are known by order.
    std::size_t field_count() const { return columns_.size(); }
    std::string_view field_at(std::size_t column) const;

private:
    friend class SourceConnection;
    explicit ResultSet(st_mysql_res* result);

    // Looked up by string_view, so reading a field copies no name.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    st_mysql_res* result_ = nullptr;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> columns_;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
};

// What the server reports as the rows an UPDATE affected: by default only
// those whose values it changed; `matched` counts every row the WHERE found,
// so an UPDATE that sets the values a row already has still counts it.
enum class AffectedRows { changed, matched };

class SourceConnection {
public:
    // Nothing when the server cannot be reached or refuses the login;
    // `failure`, when given, then says why.
    [[nodiscard]] static std::optional<SourceConnection> open(const SourceSettings& settings,
                                                              AffectedRows counted = AffectedRows::changed,
                                                              ConnectFailure* failure = nullptr);

    SourceConnection(SourceConnection&&) noexcept;
    SourceConnection& operator=(SourceConnection&&) noexcept;
    ~SourceConnection();

    // Switches the connection to UTF-8 (utf8mb4 where the server has it, so
    // 4-byte characters survive) and runs the statement as given.
    [[nodiscard]] bool run_query(std::string_view statement);
    // The result of the last statement; nothing if it had none.
    [[nodiscard]] std::optional<ResultSet> store_result();

    // For connections that send many statements (the MySQL target): the
    // character set goes to the client library itself, utf8mb4 where the
    // server has it, else utf8, so that the library and the server read the
    // bytes alike; then statements go as given, one round trip each.
    bool use_utf8_character_set();
    [[nodiscard]] bool execute(std::string_view statement);
    // How many warnings the server raised for the last statement.
    unsigned warning_count() const;
    // The last statement failed because the connection is gone (the server
    // went away, dropped or killed it); nothing more can be sent on it.
    bool lost() const;
    // The last statement failed because the server stayed silent for the
    // connection's read or write timeout; the connection is lost then.
    bool timed_out() const { return timed_out_; }
    unsigned io_timeout_seconds() const { return io_timeout_seconds_; }
    // The rows the last INSERT, UPDATE or DELETE affected, counted as the
    // connection was opened to count them.
    std::uint64_t affected_rows() const;
    // The AUTO_INCREMENT value the last INSERT stored, generated or given.
    std::uint64_t insert_id() const;
    // The server's (or the client library's) words about the last failure.
    std::string error() const;
    // Its number, and both as a connection failure.
    unsigned error_code() const;
    ConnectFailure failure() const { return {error_code(), error()}; }

private:
    SourceConnection(st_mysql* mysql, unsigned io_timeout_seconds)
        : mysql_(mysql), io_timeout_seconds_(io_timeout_seconds) {}
    [[nodiscard]] bool send(std::string_view statement);
    void note_timeout(std::chrono::steady_clock::time_point start);

    st_mysql* mysql_ = nullptr;
    unsigned io_timeout_seconds_ = 0;
    bool timed_out_ = false;
};

// Seconds a connection attempt may take, so a wrong host cannot hang the window.
inline constexpr unsigned kConnectTimeoutSeconds = 5;

}  // namespace dede
