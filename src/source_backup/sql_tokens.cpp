/*
 * Splits one SQL statement into tokens whose texts are views into the caller's statement, so the
 * statement must outlive them. A single reader walks the bytes, and the byte at its position
 * decides whether to skip a blank or comment or to push a token and move past it. Two flags carry
 * over from step to step: whether the next token touches the last one, and whether a versioned
 * comment is still open. The returned offset lets the caller take up the rows of an INSERT where
 * the tokens end.
 */
#include "source_backup/sql_tokens.h"

#include <cctype>

namespace dede::backup_source {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Bytes from 0x80 up count as part of a name, so a UTF-8 name stays one word. The cast keeps
// std::isalnum from being given a negative value.
bool name_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || byte >= 0x80;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    Reader(std::string_view text, const TokenOptions& options, std::vector<Token>& tokens)
        : text_(text), options_(options), tokens_(tokens) {}

    std::size_t read() {
        while (at_ < text_.size()) {
            // Tested before each byte, so the reading stops right behind VALUES and the returned
            // offset is the first byte after that word.
            if (options_.stop_at_rows && at_rows()) return at_;
            const char c = text_[at_];
            if (blank(c)) {
                ++at_;
                glued_ = false;
            } else if (c == '#' ||
                       (c == '-' && next_is('-') && (at_ + 2 >= text_.size() || blank(text_[at_ + 2])))) {
                // Two dashes open a comment only before a blank or the end of the text: 5--3 gives
                // the tokens 5, -, - and 3.
                skip_line();
            } else if (c == '/' && next_is('*')) {
                open_comment();
            } else if (c == '*' && next_is('/') && in_version_) {
                at_ += 2;
                in_version_ = false;
                glued_ = false;
            } else if (c == '\'' || c == '"') {
                quoted(TokenKind::text, c, true);
            } else if (c == '`') {
                quoted(TokenKind::quoted_name, c, false);
            } else if (c == '@') {
                variable();
            } else if (digit(c) || (c == '.' && next_digit() && !after_name())) {
                // A dot right after a name is not the start of a number: .5 is one number, but
                // db.1a gives db, a dot and 1a.
                run(TokenKind::number, at_, [](char n) { return name_char(n) || n == '.'; });
            } else if (name_char(c)) {
                run(TokenKind::word, at_, name_char);
            } else {
                push(TokenKind::mark, at_, at_ + 1);
                ++at_;
            }
        }
        return text_.size();
    }

private:
    bool at_rows() const {
        if (tokens_.size() < 2 || in_version_) return false;
        const Token& last = tokens_.back();
        const Token& first = tokens_.front();
        return last.kind == TokenKind::word &&
               (same_word(last.text, "VALUES") || same_word(last.text, "VALUE")) &&
               first.kind == TokenKind::word &&
               (same_word(first.text, "INSERT") || same_word(first.text, "REPLACE"));
    }

    bool next_is(char c) const { return at_ + 1 < text_.size() && text_[at_ + 1] == c; }
    bool next_digit() const { return at_ + 1 < text_.size() && digit(text_[at_ + 1]); }
    bool after_name() const {
        return !tokens_.empty() && glued_ &&
               (tokens_.back().kind == TokenKind::word || tokens_.back().kind == TokenKind::quoted_name);
    }

    void push(TokenKind kind, std::size_t begin, std::size_t end) {
        tokens_.push_back({kind, text_.substr(begin, end - begin), glued_ && !tokens_.empty()});
        glued_ = true;
    }

    template <typename Take>
    void run(TokenKind kind, std::size_t begin, Take take) {
        std::size_t end = begin + 1;
        while (end < text_.size() && take(text_[end])) ++end;
        push(kind, begin, end);
        at_ = end;
    }

    void skip_line() {
        const std::size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        glued_ = false;
    }

    // /* ... */ is skipped; /*!NNNNN and /*M!NNNNNN open code that the
    // server runs when its version is at least NNNNN.
    void open_comment() {
        std::size_t i = at_ + 2;
        const bool mariadb =
            i < text_.size() && text_[i] == 'M' && i + 1 < text_.size() && text_[i + 1] == '!';
        if (mariadb) ++i;
        if (i < text_.size() && text_[i] == '!' && !in_version_) {
            ++i;
            const std::size_t digits = mariadb ? 6 : 5;
            unsigned long version = 0;
            std::size_t read = 0;
            while (read < digits && i + read < text_.size() && digit(text_[i + read]))
                version = version * 10 + static_cast<unsigned long>(text_[i + read++] - '0');
            if (read == digits) i += read;
            if (read != digits || version <= options_.server_version) {
                in_version_ = true;
                at_ = i;
                glued_ = false;
                return;
            }
        }
        const std::size_t end = text_.find("*/", i);
        at_ = end == std::string_view::npos ? text_.size() : end + 2;
        glued_ = false;
    }

    // A quoted text or name up to its closing quote; a doubled quote stays
    // inside, and so does a backslash's next byte where `escapes`.
    void quoted(TokenKind kind, char quote, bool escapes) {
        const std::size_t begin = at_;
        std::size_t i = at_ + 1;
        while (i < text_.size()) {
            const char c = text_[i];
            const auto byte = static_cast<unsigned char>(c);
            if (escapes && c == '\\') {
                i += 2;
            } else if (options_.gbk && byte >= 0x81 && byte <= 0xFE) {
                // The second byte of a GBK character can be 0x5C, the backslash; taking both bytes
                // together keeps it from escaping the closing quote.
                i += 2;
            } else if (c == quote) {
                if (i + 1 < text_.size() && text_[i + 1] == quote) {
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            } else {
                ++i;
            }
        }
        // A step of two on the last byte goes past the end, so the offset is brought back before
        // the text is cut.
        i = std::min(i, text_.size());
        // The test on `i` keeps a lone backquote at the end of the text an empty name instead of
        // an end before its begin.
        push(kind, kind == TokenKind::quoted_name ? begin + 1 : begin,
             kind == TokenKind::quoted_name && i > begin + 1 ? i - 1 : i);
        at_ = i;
    }

    // @name, @@name, @@session.name, @'name', @`name`.
    void variable() {
        const std::size_t begin = at_;
        std::size_t i = at_ + 1;
        if (i < text_.size() && text_[i] == '@') ++i;
        if (i < text_.size() && (text_[i] == '\'' || text_[i] == '"' || text_[i] == '`')) {
            const char quote = text_[i];
            const std::size_t end = text_.find(quote, i + 1);
            i = end == std::string_view::npos ? text_.size() : end + 1;
        } else {
            while (i < text_.size() && (name_char(text_[i]) || text_[i] == '.')) ++i;
        }
        push(TokenKind::variable, begin, i);
        at_ = i;
    }

    std::string_view text_;
    const TokenOptions& options_;
    std::vector<Token>& tokens_;
    std::size_t at_ = 0;
    bool glued_ = false;
    bool in_version_ = false;
};

}  // namespace

std::size_t sql_tokens(std::string_view statement, const TokenOptions& options, std::vector<Token>& tokens) {
    tokens.clear();
    return Reader(statement, options, tokens).read();
}

bool same_word(std::string_view word, std::string_view name) {
    if (word.size() != name.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace dede::backup_source
