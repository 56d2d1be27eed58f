/*
 * Does the system-dependent work through Windows calls: text conversion, the console, code page
 * 936, user folders, files and locks. The conversion functions at the top underlie the rest, since
 * paths made from narrow strings, and turned back into them, pass through them. The calls that
 * open files hand out C descriptors, and names_open_file and lock_exclusively go back from a
 * descriptor to its Windows handle. Where a Windows call replaces the C library's, its error is
 * translated to errno, so that callers can word both kinds of failure alike.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <random>

#include "common/platform.h"
#include "common/text.h"

// The C library converts between narrow and wide strings through these two
// functions; libstdc++ does too, for every std::filesystem::path made from a
// std::string and back. Defined here, they make every narrow string UTF-8,
// whatever the C locale: the program's text is UTF-8 throughout. (Linked in
// with start_program, before MinGW's own.) Characters beyond the Basic
// Multilingual Plane are refused, as the C library's one-unit interface
// cannot return two UTF-16 units.
extern "C" {
// The C headers declare it imported from msvcrt.dll; this one replaces it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
int ___mb_cur_max_func() { return 4; }
#pragma GCC diagnostic pop
int (*__imp____mb_cur_max_func)(void) = &___mb_cur_max_func;

size_t mbrtowc(wchar_t* out, const char* in, size_t size, mbstate_t*) {
    if (!in) return 0;
    if (size == 0) return static_cast<size_t>(-2);
    const auto lead = static_cast<unsigned char>(*in);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE4 >> 4 is 14, so
    // three. A continuation byte (0x80 to 0xBF) or a four-byte lead (0xF0 and up) matches nothing
    // and is refused.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
    if (length == 0) {
        errno = EILSEQ;
        return static_cast<size_t>(-1);
    }
    if (size < length) return static_cast<size_t>(-2);
    wchar_t wide = 0;
    // Only the lead byte has been looked at so far. The flag makes Windows refuse wrong
    // continuation bytes, overlong forms and encoded surrogates, which would otherwise turn into
    // replacement characters.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, static_cast<int>(length), &wide, 1) != 1) {
        errno = EILSEQ;
        return static_cast<size_t>(-1);
    }
    if (out) *out = wide;
    // Zero, not 1, for the terminator: mbsrtowcs takes it as the end of the text.
    return wide == 0 ? 0 : length;
}

size_t mbrlen(const char* in, size_t size, mbstate_t* state) { return mbrtowc(nullptr, in, size, state); }

// MinGW's versions of these two live beside its mbrtowc and wcrtomb, so
// they are given here too.
size_t mbsrtowcs(wchar_t* out, const char** in, size_t size, mbstate_t* state) {
    size_t written = 0;
    // Without `out` the call only counts, and `size` plays no part.
    while (!out || written < size) {
        wchar_t wide = 0;
        const size_t length = mbrtowc(&wide, *in, 4, state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2))
            return static_cast<size_t>(-1);
        if (out) out[written] = wide;
        // The terminator has been stored by now but is not counted. The null *in tells the caller
        // that the whole text was converted.
        if (length == 0) {
            if (out) *in = nullptr;
            return written;
        }
        *in += length;
        ++written;
    }
    // `out` is full: it has no terminator, and *in stands at the first character not converted.
    return written;
}

size_t wcrtomb(char* out, wchar_t wide, mbstate_t*) {
    char ignored[4];
    // One UTF-16 unit makes at most three bytes of UTF-8, so four are enough. Half of a surrogate
    // pair is no character by itself, and the flag makes it an error.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, &wide, 1, out ? out : ignored, 4,
                                           nullptr, nullptr);
    if (length <= 0) {
        errno = EILSEQ;
        return static_cast<size_t>(-1);
    }
    return static_cast<size_t>(length);
}

size_t wcsrtombs(char* out, const wchar_t** in, size_t size, mbstate_t* state) {
    size_t written = 0;
    while (true) {
        char buffer[4];
        const size_t length = wcrtomb(buffer, **in, state);
        if (length == static_cast<size_t>(-1)) return length;
        // A character is written whole or not at all. With `size` 4 and two characters of three
        // bytes, the second would need 6, so 3 is returned and *in stays at the second.
        if (out && written + length > size) return written;
        if (**in == 0) {
            if (out) *in = nullptr;
            return written;
        }
        if (out) std::copy_n(buffer, length, out + written);
        written += length;
        ++*in;
    }
}
}

namespace dede::platform {

namespace fs = std::filesystem;

void start_program() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

namespace {
// The handle still belongs to the stream, so callers must not close it.
HANDLE handle_of(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }
}  // namespace

// GetConsoleMode, not _isatty: _isatty also says yes for the NUL device.
bool is_terminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(stream), &mode) != 0;
}

int terminal_columns(std::FILE* stream) {
    // The visible window's width, not that of the buffer behind it, which may be wider. Both edges
    // are inclusive: Left 0 and Right 79 make 80 columns. A stream that is no console gives 0.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handle_of(stream), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// Empty, as the Windows calls below need nothing kept from one character to the next.
struct CodePage936::Converters {};
CodePage936::CodePage936() = default;
CodePage936::~CodePage936() = default;

bool CodePage936::encode(char32_t cp, std::string& out) const {
    if (cp > 0xFFFF) return false;  // no GBK character lies beyond the first plane
    const auto wide = static_cast<wchar_t>(cp);
    char buffer[4];
    BOOL defaulted = FALSE;
    // Without the no-best-fit flag Windows would put a similar-looking character in place of a
    // missing one. With it the default character is used and `defaulted` is set, which also tells
    // a real "?" from a substitute. `out` is touched only on success.
    const int length =
        WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, &wide, 1, buffer, sizeof buffer, nullptr, &defaulted);
    if (length <= 0 || defaulted) return false;
    out.append(buffer, static_cast<std::size_t>(length));
    return true;
}

bool CodePage936::decode(std::string_view one_character, std::string& out) const {
    // Room for two units, so that input holding two characters, such as "ab", is counted as 2 and
    // refused. Empty input makes the call fail with 0 and is refused too.
    wchar_t wide[2];
    const int units = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, one_character.data(),
                                          static_cast<int>(one_character.size()), wide, 2);
    if (units != 1) return false;
    char buffer[4];
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, 1, buffer, sizeof buffer, nullptr, nullptr);
    if (length <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(length));
    return true;
}

double c_strtod(const char* text) {
    // Made once, on the first call, and kept. With the "C" locale the decimal sign is a point
    // whatever locale the program runs in, so "1.5" is read whole.
    static const _locale_t c_locale = _create_locale(LC_ALL, "C");
    return _strtod_l(text, nullptr, c_locale);
}

std::tm local_time(std::time_t when) {
    std::tm local{};
    // Microsoft's version takes the result first, the reverse of C11's order.
    localtime_s(&local, &when);
    return local;
}

struct TextColumns::Tables {};
TextColumns::TextColumns() = default;
TextColumns::~TextColumns() = default;

// The bytes and screen columns of the first character; `text` must not be empty. Each character
// beyond ASCII counts as two columns. A sequence cut off at the end of the text is limited to the
// bytes there, so a caller stepping by the result never passes the end.
std::pair<std::size_t, int> TextColumns::next(std::string_view text) const {
    if (static_cast<unsigned char>(text.front()) < 0x80) return {1, 1};
    return {std::min(utf8_sequence_length(static_cast<unsigned char>(text.front())), text.size()), 2};
}

struct HiddenInput::Saved {
    DWORD mode = 0;
};

HiddenInput::HiddenInput() {
    auto saved = std::make_unique<Saved>();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Input from a file or a pipe has no console mode: saved_ stays empty, and the destructor then
    // leaves everything alone.
    if (!GetConsoleMode(input, &saved->mode)) return;
    // Only the echo bit is cleared; line editing and the other modes stay as they were.
    SetConsoleMode(input, saved->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    saved_ = std::move(saved);
}

HiddenInput::~HiddenInput() {
    if (saved_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_->mode);
}

namespace {
fs::path local_app_data() {
    // Read as wide text, so that a user name in any script survives. An empty value counts as
    // unset; with neither variable set the result is AppData\Local under the current folder.
    const wchar_t* set = _wgetenv(L"LOCALAPPDATA");
    if (set && *set) return fs::path(set);
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return fs::path(profile ? profile : L".") / L"AppData" / L"Local";
}
}  // namespace

fs::path user_cache_folder() { return local_app_data(); }
std::string cache_folder_variable() { return "LOCALAPPDATA"; }

std::optional<std::string> open_in_browser(const fs::path& page) {
    const auto answer = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW answers with more than 32 for success and with an error code otherwise. A
    // missing page gives 2, which the message then shows. An empty optional therefore means the
    // page was opened.
    if (answer > 32) return std::nullopt;
    return "无法用浏览器打开 " + page.string() + "（错误 " + std::to_string(answer) + "）";
}

// "C:\data\x.csv" gives "C:\"; a relative path has neither part and gives empty text.
std::string disk_name(const fs::path& place) { return (place.root_name() / place.root_directory()).string(); }

bool is_administrator() { return false; }

namespace {
// Binary, or the C library would write each "\n" as "\r\n". Not inherited, or a child process
// would hold the file open after this one closed it.
constexpr int kBinary = _O_BINARY | _O_NOINHERIT;
// Without the write permission the new file would be marked read-only.
constexpr int kReadWrite = _S_IREAD | _S_IWRITE;

bool is_link(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// The lock file opened as the file itself, never through a reparse point
// (a symbolic link, a junction), and refused when it has a second name.
int open_lock_file(const fs::path& path) {
    // Sharing for reading and writing lets a second run open the file and get as far as asking for
    // the lock. Deletion is not shared, so the file cannot be removed or renamed while open.
    // OPEN_ALWAYS keeps the text of an existing file.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : EACCES;
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(file, &info);
    if (!read || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        info.nNumberOfLinks != 1) {
        CloseHandle(file);
        errno = read && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? ELOOP : EMLINK;
        return -1;
    }
    // On success the descriptor owns the handle, and closing the one closes the other. Only on
    // failure must the handle be closed here.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | kBinary);
    if (fd < 0) CloseHandle(file);
    return fd;
}
}  // namespace

int open_file(const fs::path& path, OpenFor purpose) {
    const bool no_link = purpose != OpenFor::reading;
    // Plain reading follows links; the other purposes refuse one with ELOOP.
    if (no_link && is_link(path)) {
        errno = ELOOP;
        return -1;
    }
    switch (purpose) {
        case OpenFor::reading:
        case OpenFor::reading_no_link:
            return _wopen(path.c_str(), _O_RDONLY | kBinary);
        case OpenFor::new_file:
            // _O_EXCL makes the open fail with EEXIST when the name is taken, so an existing file
            // is never emptied.
            return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | kBinary, kReadWrite);
        case OpenFor::lock_file:
            return open_lock_file(path);
    }
    return -1;
}

bool names_open_file(const fs::path& path, int fd) {
    // Access 0 asks for the file's attributes only, so it does not clash with those who have it
    // open. A link at the name is opened as itself and so does not match its target.
    const HANDLE named =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    // The volume's serial number and the file's index together identify a file, whatever name it
    // was opened by.
    const bool same = GetFileInformationByHandle(named, &a) &&
                      GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

// Replaces the template's last six characters until a name is free. The template takes the new
// name only on success.
int create_unique_file(std::string& name_template) {
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kRandom = 6;
    if (name_template.size() < kRandom) return -1;
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = name_template;
        for (std::size_t i = name.size() - kRandom; i < name.size(); ++i) name[i] = kLetters[pick(random)];
        const int fd = _wopen(fs::path(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | kBinary, kReadWrite);
        if (fd >= 0) {
            name_template = name;
            return fd;
        }
        // Another name helps only when this one was taken; in a missing folder each attempt would
        // fail alike.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Windows has no Unix permission bits to set; answering true lets TempFile::commit go on.
bool set_file_mode(int, unsigned) { return true; }

bool replace_file(const fs::path& from, const fs::path& to) {
    // Write-through makes the call return only once the move has reached the disk.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EACCES;
    return false;
}

// Windows counts UTF-16 units, temp_name UTF-8 bytes. Text never has fewer bytes than units, so a
// name within the limit in bytes fits.
std::size_t name_limit(const fs::path&) { return 255; }

long long copy_in_kernel(int, int, std::size_t) {
    errno = ENOSYS;
    return -1;
}

bool disk_full_error(int error_number) { return error_number == ENOSPC; }

LockAnswer lock_exclusively(int fd) {
    // A lock on one byte far past the end: Windows' locks keep others from
    // reading what they cover, and the file's text (the run's start) must
    // stay readable. Locks belong to the open file, so a second run in the
    // same process is refused too.
    OVERLAPPED far_byte{};
    far_byte.OffsetHigh = 0x7FFFFFFF;
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // Fails at once instead of waiting for the other run. The lock goes when the file is closed or
    // the process ends, so a killed run leaves none behind.
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_byte))
        return LockAnswer::taken;
    return GetLastError() == ERROR_LOCK_VIOLATION ? LockAnswer::busy : LockAnswer::failed;
}

}  // namespace dede::platform
