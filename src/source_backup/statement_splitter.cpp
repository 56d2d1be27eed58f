#include "source_backup/statement_splitter.h"

namespace dede::backup_source {

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
}  // namespace

void StatementSplitter::feed(std::string_view piece, const std::function<void(const Statement&)>& take) {
    pending_.append(piece);
    std::size_t begin = 0;  // of the statement being scanned, in pending_
    std::size_t i = scanned_;
    // A comment opener or closer may be split between two pieces: a byte that
    // needs the next one to be read waits for it.
    for (; i < pending_.size(); ++i) {
        const char c = pending_[i];
        const bool has_next = i + 1 < pending_.size();
        const char next = has_next ? pending_[i + 1] : '\0';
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
                } else if (c == ';') {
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
