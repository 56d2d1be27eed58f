#pragma once
// The tokens of one SQL statement as the server reads them: comments left
// out, the code inside a versioned comment (/*!40101 ... */, /*M!100100 ...
// */) read as code when the server would run it, and as a comment when its
// version is above the server's.

#include <string_view>
#include <vector>

namespace dede::backup_source {

enum class TokenKind {
    word,         // a bare name or keyword: INSERT, dede_arctype, utf8mb4
    quoted_name,  // `name`, the backquotes left out
    text,         // '...' or "..." (a text in the default SQL mode), quotes included
    number,       // 12, 1.5, 0x1F, 1e3
    variable,     // @name, @@name, @@session.name
    mark,         // any other single character: ( ) , ; = . - + * ...
};

struct Token {
    TokenKind kind;
    std::string_view text;
    bool glued = false;  // no blank or comment before it (a text right after _binary or X)
};

struct TokenOptions {
    // The server's version as 101106 (10.11.6): versioned comments above it
    // are comments.
    unsigned long server_version = 0;
    // A byte from 0x81 to 0xFE inside a text starts a two-byte GBK
    // character, as the statement splitter reads it.
    bool gbk = false;
    // An INSERT's or REPLACE's rows are left unread, after its VALUES: they
    // are most of a backup's bytes and have a reading of their own.
    bool stop_at_rows = false;
};

// Reads `statement` into `tokens` (cleared first; its room is reused); the
// offset where the reading stopped, the statement's size unless at rows.
std::size_t sql_tokens(std::string_view statement, const TokenOptions& options, std::vector<Token>& tokens);

// True when `word` is `name`, letters compared without case.
bool same_word(std::string_view word, std::string_view name);

}  // namespace dede::backup_source
