#include "source/source_connection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <chrono>
#include <utility>

namespace dede {

namespace {
// Null leaves the argument to the client library's default. The pointer belongs to `text` and
// lasts only while that string lives unchanged.
const char* absent_if_empty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }
}  // namespace

// Takes ownership of `result`, which must not be null. emplace leaves an existing key alone, so
// columns id, title, id are stored as id 0 and title 1.
ResultSet::ResultSet(MYSQL_RES* result) : result_(result) {
    const unsigned count = mysql_num_fields(result_);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result_);
    for (unsigned i = 0; i < count; ++i)
        columns_.emplace(std::string(fields[i].name, fields[i].name_length), i);
}

// The row and length pointers lead into the result's memory, so they move with it; the source
// keeps null and its destructor frees nothing.
ResultSet::ResultSet(ResultSet&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)),
      columns_(std::move(other.columns_)),
      row_(std::exchange(other.row_, nullptr)),
      lengths_(std::exchange(other.lengths_, nullptr)) {}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
    // Without this test, self-assignment would free the result and go on holding it.
    if (this != &other) {
        if (result_) mysql_free_result(result_);
        result_ = std::exchange(other.result_, nullptr);
        columns_ = std::move(other.columns_);
        row_ = std::exchange(other.row_, nullptr);
        lengths_ = std::exchange(other.lengths_, nullptr);
    }
    return *this;
}

ResultSet::~ResultSet() {
    if (result_) mysql_free_result(result_);
}

std::size_t ResultSet::row_count() const { return static_cast<std::size_t>(mysql_num_rows(result_)); }

bool ResultSet::first_row() {
    // Going back to row 0 allows another pass over the same result; with no rows the fetch gives
    // null, hence false.
    mysql_data_seek(result_, 0);
    return next_row();
}

bool ResultSet::next_row() {
    row_ = mysql_fetch_row(result_);
    // The lengths describe the row just fetched, so they are read again after each fetch.
    lengths_ = row_ ? mysql_fetch_lengths(result_) : nullptr;
    return row_ != nullptr;
}

// The view points into the result's memory and must not outlive it. Its length comes from the
// library, so a value with NUL bytes inside is not cut.
std::string_view ResultSet::field_text(std::string_view name) const {
    if (!row_) return {};
    const auto it = columns_.find(name);
    if (it == columns_.end() || !row_[it->second]) return {};
    return {row_[it->second], lengths_[it->second]};
}

std::string_view ResultSet::field_at(std::size_t column) const {
    if (!row_ || column >= mysql_num_fields(result_) || !row_[column]) return {};
    return {row_[column], lengths_[column]};
}

std::optional<SourceConnection> SourceConnection::open(const SourceSettings& settings, AffectedRows counted,
                                                       ConnectFailure* failure) {
    // The client library would take a refused port as its default one, and
    // cut a password at its NUL character.
    if (login_problem(settings) != LoginProblem::none) return std::nullopt;
    MYSQL* mysql = mysql_init(nullptr);
    // As with a login problem above, `failure` is left untouched here: there is no handle to ask
    // for a reason.
    if (!mysql) return std::nullopt;
    const unsigned timeout = kConnectTimeoutSeconds;
    // Options take effect only when set before mysql_real_connect.
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Without them a server that stops answering holds the operation, and the
    // window, for as long as it is silent.
    const unsigned io_timeout = settings.io_timeout_seconds;
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &io_timeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &io_timeout);
    if (!mysql_real_connect(mysql, absent_if_empty(settings.host), absent_if_empty(settings.account),
                            absent_if_empty(settings.password), absent_if_empty(settings.database),
                            static_cast<unsigned>(settings.port), absent_if_empty(settings.socket),
                            counted == AffectedRows::matched ? CLIENT_FOUND_ROWS : 0)) {
        // The number and the text are read from the handle, so this has to come before
        // mysql_close.
        if (failure) *failure = {mysql_errno(mysql), mysql_error(mysql)};
        mysql_close(mysql);
        return std::nullopt;
    }
    return SourceConnection(mysql, io_timeout);
}

SourceConnection::SourceConnection(SourceConnection&& other) noexcept
    : mysql_(std::exchange(other.mysql_, nullptr)),
      io_timeout_seconds_(other.io_timeout_seconds_),
      timed_out_(other.timed_out_) {}

SourceConnection& SourceConnection::operator=(SourceConnection&& other) noexcept {
    if (this != &other) {
        if (mysql_) mysql_close(mysql_);
        mysql_ = std::exchange(other.mysql_, nullptr);
        io_timeout_seconds_ = other.io_timeout_seconds_;
        timed_out_ = other.timed_out_;
    }
    return *this;
}

bool SourceConnection::send(std::string_view statement) {
    const auto start = std::chrono::steady_clock::now();
    const bool sent = mysql_real_query(mysql_, statement.data(), statement.size()) == 0;
    if (!sent) note_timeout(start);
    return sent;
}

void SourceConnection::note_timeout(std::chrono::steady_clock::time_point start) {
    // The client library reports a timeout as a lost connection; only the
    // time it waited tells the two apart. A connection lost that way stays
    // lost, so later failures on it keep the reason.
    const auto waited = std::chrono::steady_clock::now() - start;
    // With a timeout of 120 seconds the threshold is 120 * 900 = 108000 ms, nine tenths of it, so
    // a wait measured slightly short still counts.
    if (lost() && waited >= std::chrono::milliseconds(io_timeout_seconds_ * 900)) timed_out_ = true;
}

SourceConnection::~SourceConnection() {
    if (mysql_) mysql_close(mysql_);
}

bool SourceConnection::run_query(std::string_view statement) {
    // Servers older than utf8mb4 refuse it; their utf8 is the best there is.
    // A server that takes neither would send its texts in another character
    // set, so the query fails rather than read them garbled.
    if (!send("set names utf8mb4") && !send("set names utf8")) return false;
    return send(statement);
}

std::optional<ResultSet> SourceConnection::store_result() {
    const auto start = std::chrono::steady_clock::now();
    // Null means a failed transfer or a statement without a result; note_timeout marks a timeout
    // only if the connection is lost. A SELECT that matched nothing still gives a ResultSet, with
    // zero rows.
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (!result) {
        note_timeout(start);
        return std::nullopt;
    }
    return ResultSet(result);
}

bool SourceConnection::use_utf8_character_set() {
    return mysql_set_character_set(mysql_, "utf8mb4") == 0 || mysql_set_character_set(mysql_, "utf8") == 0;
}

bool SourceConnection::execute(std::string_view statement) { return send(statement); }

unsigned SourceConnection::warning_count() const { return mysql_warning_count(mysql_); }

// Goes by the error number of the latest call on the handle, so ask before another statement
// replaces it.
bool SourceConnection::lost() const {
    switch (mysql_errno(mysql_)) {
        case CR_SERVER_GONE_ERROR:
        case CR_SERVER_LOST:
        case CR_SERVER_LOST_EXTENDED:
        case ER_CONNECTION_KILLED:
        case ER_NET_PACKET_TOO_LARGE:  // the server closes the connection after it
            return true;
        default:
            return false;
    }
}

std::uint64_t SourceConnection::affected_rows() const {
    const my_ulonglong rows = mysql_affected_rows(mysql_);
    return rows == static_cast<my_ulonglong>(-1) ? 0 : rows;  // -1: the statement failed or was a SELECT
}

std::uint64_t SourceConnection::insert_id() const { return mysql_insert_id(mysql_); }

std::string SourceConnection::error() const { return mysql_error(mysql_); }

unsigned SourceConnection::error_code() const { return mysql_errno(mysql_); }

}  // namespace dede
