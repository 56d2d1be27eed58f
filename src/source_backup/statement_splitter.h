#pragma once
// Cuts SQL text, fed in pieces of any size, into whole statements at the
// semicolons that lie outside quotes and comments, as the mariadb client
// does, and at the end mark a DELIMITER line sets (mysqldump's triggers). Comments stay in the statement
// text: a versioned comment such as
// /*!40101 SET NAMES utf8 */ is code to the server.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dede::backup_source {

struct Statement {
    std::string_view text;  // up to and including its semicolon; without another end mark
    std::int64_t line = 0;  // 1-based line of its first character that is not blank
};

class StatementSplitter {
public:
    // `gbk`: a byte from 0x81 to 0xFE inside a quoted text starts a two-byte
    // character, whose second byte may be a backslash (mysqldump writes GBK
    // text that way); otherwise the text is read byte by byte, as DedeCMS's
    // own backup escapes it.
    explicit StatementSplitter(bool gbk = false);

    // Calls `take` for every statement the piece completes. The text handed
    // over is valid during the call only.
    void feed(std::string_view piece, const std::function<void(const Statement&)>& take);
    // After the last piece: true when text other than blanks and comments is
    // left without its semicolon (a backup cut short); `line` is its start.
    bool unfinished(std::int64_t& line) const;

private:
    enum class State { code, single_quote, double_quote, backtick, line_comment, block_comment };
    // The bytes that end a run of plain text inside each kind of quote.
    using QuoteStops = std::array<bool, 256>;

    bool gbk_;
    std::array<QuoteStops, 3> stops_;
    State state_ = State::code;
    std::string pending_;
    std::size_t scanned_ = 0;
    bool has_code_ = false;
    bool escaped_ = false;   // the last byte was a backslash inside a quote
    bool trail_ = false;     // the next byte is a GBK character's second byte
    std::int64_t line_ = 1;  // of the next byte to scan
    std::int64_t start_line_ = 0;
    std::string delimiter_ = ";";
};

}  // namespace dede::backup_source
