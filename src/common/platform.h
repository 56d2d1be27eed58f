#pragma once
// What differs between Linux and Windows, and nothing else: the console,
// the user's folders, opening a page in the browser, and the few file
// operations that the C++ library has no word for (an exclusive create, a
// lock, a rename over an existing file). One implementation per system:
// platform_posix.cpp and platform_windows.cpp; CMake builds the one that
// fits.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dede::platform {

// The first call of every main(): on Windows, a console that shows UTF-8
// and the C library's narrow strings (paths included) read as UTF-8; on
// Linux, a file grown past the system's limit fails its write instead of
// killing the program.
void start_program();

bool is_terminal(std::FILE* stream);
// The terminal's width in columns; 0 when it cannot tell.
int terminal_columns(std::FILE* stream);

// The columns a terminal gives to each character of UTF-8 text: libc's
// tables on Linux; on Windows every non-ASCII character counts two. An
// undecodable byte is one column; a line is never wider than measured.
class TextColumns {
public:
    TextColumns();
    ~TextColumns();
    TextColumns(const TextColumns&) = delete;
    TextColumns& operator=(const TextColumns&) = delete;

    // The next character's bytes and columns.
    std::pair<std::size_t, int> next(std::string_view text) const;

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// Code page 936 (GBK), one character at a time: iconv on Linux, Windows'
// own tables on Windows. Each call appends to `out`, or answers false and
// appends nothing when the character has no counterpart.
class CodePage936 {
public:
    CodePage936();
    ~CodePage936();
    CodePage936(const CodePage936&) = delete;
    CodePage936& operator=(const CodePage936&) = delete;

    bool encode(char32_t code_point, std::string& out) const;             // to GBK bytes
    bool decode(std::string_view one_character, std::string& out) const;  // to UTF-8

private:
    struct Converters;
    std::unique_ptr<Converters> converters_;
};

// strtod in the C locale, whatever the program's locale: "." is the decimal mark.
double c_strtod(const char* text);

// The time of day here.
std::tm local_time(std::time_t when);

// The terminal shows nothing of what is typed for as long as it lives, on
// every path (a password).
class HiddenInput {
public:
    HiddenInput();
    ~HiddenInput();
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// The user's folder for files that can be made again (the loaded backups):
// $XDG_CACHE_HOME or ~/.cache on Linux, %LOCALAPPDATA% on Windows; and the
// name of the variable that moves it, for messages.
std::filesystem::path user_cache_folder();
std::string cache_folder_variable();

// Opens a local page in the user's default browser, without waiting; the
// reason when it cannot.
std::optional<std::string> open_in_browser(const std::filesystem::path& page);

// The disk that holds `place` (an existing path) in the user's words: its
// mount point and device on Linux, its drive on Windows.
std::string disk_name(const std::filesystem::path& place);
// Whether the program runs with the system's full rights (root), which may
// use the room a file system keeps back.
bool is_administrator();

// File descriptors (read, write, lseek and close as usual, in binary mode).
enum class OpenFor { reading, reading_no_link, new_file, lock_file };
// -1 with errno set when it cannot. `new_file` fails when the name exists;
// the `no_link` kinds refuse a symbolic link at the name; `lock_file` refuses
// a link of any kind (errno ELOOP for a symbolic link or another reparse
// point, EMLINK for a file with a second hard link or one that is no plain file).
int open_file(const std::filesystem::path& path, OpenFor purpose);
// Whether `path` still names the file open as `fd` (not removed, not replaced).
bool names_open_file(const std::filesystem::path& path, int fd);
// Creates a new file whose name is `name_template` with its trailing
// "XXXXXX" made unique (the final name is written back); -1 on failure.
int create_unique_file(std::string& name_template);
bool set_file_mode(int fd, unsigned mode);
// Moves `from` over `to`, replacing it.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);
// The longest file name the folder takes.
std::size_t name_limit(const std::filesystem::path& folder);
// Copies up to `length` bytes in the kernel; -1 where it cannot (the caller
// copies through a buffer).
long long copy_in_kernel(int from, int to, std::size_t length);
// Whether errno `error_number` says the disk (or the user's quota) is full.
bool disk_full_error(int error_number);

// An exclusive lock on an open file, held until the file is closed.
enum class LockAnswer { taken, busy, failed };
LockAnswer lock_exclusively(int fd);

}  // namespace dede::platform
