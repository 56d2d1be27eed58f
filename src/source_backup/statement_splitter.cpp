#include "source_backup/statement_splitter.h"

namespace dede::backup_source {

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

constexpr std::string_view kDelimiter = "delimiter";

// How far `text` from `at` matches "DELIMITER" and a blank: no, yes, or
// cannot tell yet (the text ends first).
enum class Match { no, yes, more };
Match delimiter_command(std::string_view text, std::size_t at) {
    for (std::size_t k = 0; k <= kDelimiter.size(); ++k) {
        if (at + k >= text.size()) return Match::more;
        const char c = text[at + k];
        if (k == kDelimiter.size()) return c == ' ' || c == '\t' ? Match::yes : Match::no;
        if ((c | 0x20) != kDelimiter[k]) return Match::no;
    }
    return Match::no;
}
}  // namespace

StatementSplitter::StatementSplitter(bool gbk) : gbk_(gbk) {
    const char quotes[] = {'\'', '"', '`'};
    for (std::size_t k = 0; k < stops_.size(); ++k) {
        QuoteStops& stops = stops_[k];
        stops.fill(false);
        stops[static_cast<unsigned char>(quotes[k])] = true;
        stops['\n'] = true;  // counted
        if (k < 2) stops['\\'] = true;
        if (gbk_)
            for (int byte = 0x81; byte <= 0xFE; ++byte) stops[static_cast<std::size_t>(byte)] = true;
    }
}

void StatementSplitter::feed(std::string_view piece, const std::function<void(const Statement&)>& take) {
    pending_.append(piece);
    std::size_t begin = 0;  // of the statement being scanned, in pending_
    std::size_t i = scanned_;
    // A comment opener or closer may be split between two pieces: a byte that
    // needs the next one to be read waits for it.
    for (; i < pending_.size(); ++i) {
        if (state_ != State::code && state_ != State::line_comment && state_ != State::block_comment &&
            !trail_ && !escaped_) {
            // Most of a backup is quoted text: its plain bytes are passed in
            // one run.
            const QuoteStops& stops = stops_[state_ == State::single_quote   ? 0
                                             : state_ == State::double_quote ? 1
                                                                             : 2];
            while (i < pending_.size() && !stops[static_cast<unsigned char>(pending_[i])]) ++i;
            if (i == pending_.size()) break;
        }
        const char c = pending_[i];
        const bool has_next = i + 1 < pending_.size();
        const char next = has_next ? pending_[i + 1] : '\0';
        if (state_ == State::code && !has_code_ && (c | 0x20) == 'd') {
            // The mariadb client's command DELIMITER: the rest of its line is
            // the end mark of the statements that follow.
            const Match match = delimiter_command(pending_, i);
            const std::size_t line_end = pending_.find('\n', i);
            if (match == Match::more || (match == Match::yes && line_end == std::string::npos))
                goto wait_for_more;
            if (match == Match::yes) {
                std::string_view mark = std::string_view(pending_).substr(i + kDelimiter.size(),
                                                                          line_end - i - kDelimiter.size());
                while (!mark.empty() && blank(mark.front())) mark.remove_prefix(1);
                while (!mark.empty() && blank(mark.back())) mark.remove_suffix(1);
                if (!mark.empty()) delimiter_ = mark;
                i = line_end;
                begin = line_end + 1;
                ++line_;
                continue;
            }
        }
        if (state_ == State::code && delimiter_ != ";" && c == delimiter_[0]) {
            if (i + delimiter_.size() > pending_.size()) goto wait_for_more;
            if (std::string_view(pending_).substr(i, delimiter_.size()) == delimiter_) {
                if (has_code_) take({std::string_view(pending_).substr(begin, i - begin), start_line_});
                i += delimiter_.size() - 1;
                begin = i + 1;
                has_code_ = false;
                continue;
            }
        }
        switch (state_) {
            case State::code:
                if (c == '\'' || c == '"' || c == '`') {
                    state_ = c == '\''  ? State::single_quote
                             : c == '"' ? State::double_quote
                                        : State::backtick;
                } else if (c == '#' || c == '-' || c == '/') {
                    if (c != '#' && !has_next) goto wait_for_more;
                    if (c == '#' || (c == '-' && next == '-')) {
                        // "--" opens a comment only before a blank; at the piece's
                        // end the blank may still come.
                        if (c == '-' && i + 2 >= pending_.size()) goto wait_for_more;
                        if (c == '#' || blank(pending_[i + 2])) {
                            state_ = State::line_comment;
                            break;
                        }
                    } else if (c == '/' && next == '*') {
                        if (i + 2 >= pending_.size()) goto wait_for_more;
                        if (pending_[i + 2] != '!') {
                            state_ = State::block_comment;
                            ++i;
                            break;
                        }
                    }
                } else if (c == ';' && delimiter_ == ";") {
                    if (has_code_)
                        take({std::string_view(pending_).substr(begin, i + 1 - begin), start_line_});
                    begin = i + 1;
                    has_code_ = false;
                    break;
                }
                if (!blank(c) && !has_code_) {
                    has_code_ = true;
                    start_line_ = line_;
                }
                break;
            case State::single_quote:
            case State::double_quote:
            case State::backtick:
                if (trail_) {
                    trail_ = false;
                } else if (escaped_) {
                    escaped_ = false;
                } else if (c == '\\' && state_ != State::backtick) {
                    escaped_ = true;
                } else if (gbk_ && static_cast<unsigned char>(c) >= 0x81 &&
                           static_cast<unsigned char>(c) <= 0xFE) {
                    trail_ = true;
                } else if (c == (state_ == State::single_quote   ? '\''
                                 : state_ == State::double_quote ? '"'
                                                                 : '`')) {
                    // A doubled quote inside the text is read as two quotes in a row.
                    state_ = State::code;
                }
                break;
            case State::line_comment:
                if (c == '\n') state_ = State::code;
                break;
            case State::block_comment:
                if (c == '*') {
                    if (!has_next) goto wait_for_more;
                    if (next == '/') {
                        state_ = State::code;
                        ++i;
                    }
                }
                break;
        }
        if (c == '\n') ++line_;
    }
wait_for_more:
    // Lines counted so far stay counted; the bytes from `i` on are scanned
    // again with the next piece.
    pending_.erase(0, begin);
    scanned_ = i - begin;
}

bool StatementSplitter::unfinished(std::int64_t& line) const {
    line = start_line_;
    return has_code_ || state_ == State::single_quote || state_ == State::double_quote ||
           state_ == State::backtick;
}

}  // namespace dede::backup_source
