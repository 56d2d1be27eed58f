/*
 * Implements the platform interface with POSIX and Linux calls: terminal, text conversion, user
 * folders and file descriptors. The classes hold their system state in a private struct made by
 * the constructor, and that struct or the class's destructor gives the state back. Most file
 * functions are thin wrappers that leave errno as the system set it, so a caller must read it
 * before making another call.
 */
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <mntent.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/platform.h"
#include "common/text.h"

extern char** environ;

namespace dede::platform {

namespace fs = std::filesystem;

// With the signal ignored, a write past the file size limit fails with EFBIG, which the caller can
// report.
void start_program() { std::signal(SIGXFSZ, SIG_IGN); }

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

int terminal_columns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

struct CodePage936::Converters {
    // UTF-32LE names the byte order outright, so iconv expects no byte-order mark; encode lays out
    // its four bytes to match.
    iconv_t to_gbk = iconv_open("CP936", "UTF-32LE");
    iconv_t to_utf8 = iconv_open("UTF-8", "CP936");
    ~Converters() {
        // iconv_open reports failure as -1, not null, and such a value must not be closed.
        for (iconv_t converter : {to_gbk, to_utf8})
            if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
    }
};

namespace {
// Converts a single character for both directions. The result is collected in a local buffer and
// appended after success, so a failure leaves out untouched. Eight bytes are ample for one
// character in GBK or UTF-8.
bool convert(iconv_t converter, char* in, std::size_t in_left, std::string& out) {
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char buffer[8];
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    // Puts the converter back in its initial state, so nothing left by an earlier failed character
    // affects this one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) return false;
    out.append(buffer, out_ptr);
    return true;
}
}  // namespace

CodePage936::CodePage936() : converters_(std::make_unique<Converters>()) {}
CodePage936::~CodePage936() = default;

bool CodePage936::encode(char32_t cp, std::string& out) const {
    // Lowest byte first: U+4E2D becomes 2D 4E 00 00.
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
    return convert(converters_->to_gbk, in, sizeof in, out);
}

bool CodePage936::decode(std::string_view one_character, std::string& out) const {
    char in[2] = {};
    const std::size_t length = std::min(one_character.size(), sizeof in);
    std::copy_n(one_character.begin(), length, in);
    return convert(converters_->to_utf8, in, length, out);
}

double c_strtod(const char* text) {
    // Made once, on the first call, and kept for the life of the program.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(text, nullptr, c_locale);
}

std::tm local_time(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// Character widths come from libc's tables, which only a UTF-8 locale
// opens; the program's own locale is left as it is.
struct TextColumns::Tables {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // uselocale switches the calling thread alone. The old locale is kept and must be put back
    // before utf8 is freed, since a locale in use must not be freed.
    locale_t previous = utf8 ? uselocale(utf8) : nullptr;
    ~Tables() {
        if (utf8 == nullptr) return;
        uselocale(previous);
        freelocale(utf8);
    }
};

TextColumns::TextColumns() : tables_(std::make_unique<Tables>()) {}
TextColumns::~TextColumns() = default;

std::pair<std::size_t, int> TextColumns::next(std::string_view text) const {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) return {1, 1};
    // Without the UTF-8 locale there are no width tables, so a non-ASCII character counts as two
    // columns. The length is capped at the text's end in case the character is cut off.
    if (tables_->utf8 == nullptr)
        return {std::min(utf8_sequence_length(static_cast<unsigned char>(text.front())), text.size()), 2};
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
    // mbrtowc reports an invalid or cut-off sequence as (size_t)-1 or -2, both larger than any
    // text; such a byte is passed over alone, as one column.
    if (length == 0 || length > text.size()) return {1, 1};
    const int width = wcwidth(character);
    // wcwidth gives -1 for a character that cannot be printed; a combining mark keeps its width of
    // 0.
    return {length, width < 0 ? 1 : width};
}

// TCSANOW, not TCSAFLUSH: a reply typed or pasted before the switch must be
// read, not thrown away.
struct HiddenInput::Saved {
    termios old{};
};

HiddenInput::HiddenInput() {
    auto saved = std::make_unique<Saved>();
    // When standard input is no terminal, saved_ stays empty and the destructor has nothing to
    // restore.
    if (tcgetattr(STDIN_FILENO, &saved->old) != 0) return;
    termios quiet = saved->old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    saved_ = std::move(saved);
}

HiddenInput::~HiddenInput() {
    if (saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_->old);
}

fs::path user_cache_folder() {
    const char* set = std::getenv("XDG_CACHE_HOME");
    // A variable that is set but empty counts as unset.
    if (set && *set) return set;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".cache";
}

std::string cache_folder_variable() { return "XDG_CACHE_HOME"; }

std::optional<std::string> open_in_browser(const fs::path& page) {
    const std::string program = "xdg-open";
    const std::string target = page.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks the program up in PATH and returns the error number itself instead of
    // setting errno.
    if (const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0)
        return "无法运行 xdg-open：" + std::string(std::strerror(error));
    return std::nullopt;
}

namespace {
struct MountsCloser {
    void operator()(FILE* file) const { endmntent(file); }
};
}  // namespace

// Falls back to the path itself whenever the mount table or the path's own data cannot be read, or
// no mount fits.
std::string disk_name(const fs::path& place) {
    struct stat of_path {};
    if (stat(place.c_str(), &of_path) != 0) return place.string();
    const std::unique_ptr<FILE, MountsCloser> mounts(setmntent("/proc/self/mounts", "r"));
    if (!mounts) return place.string();
    std::string best_point, best;
    // The deepest mount point above the path on the same device: mounts may
    // lie on each other.
    while (const mntent* entry = getmntent(mounts.get())) {
        const std::string mount_point = entry->mnt_dir;
        struct stat of_mount {};
        // A mount on another device cannot hold the path, even if its name is a prefix of it.
        if (stat(entry->mnt_dir, &of_mount) != 0 || of_mount.st_dev != of_path.st_dev) continue;
        const auto [end, unused] = std::mismatch(mount_point.begin(), mount_point.end(),
                                                 place.native().begin(), place.native().end());
        if (end != mount_point.end()) continue;
        // The longer mount point wins: for /home/a/b, /home replaces / when both are on the path's
        // device. On equal length the first one found stays.
        if (!best.empty() && mount_point.size() <= best_point.size()) continue;
        best_point = mount_point;
        best = mount_point + "（" + entry->mnt_fsname + "，" + entry->mnt_type + "）";
    }
    return best.empty() ? place.string() : best;
}

bool is_administrator() { return geteuid() == 0; }

int open_file(const fs::path& path, OpenFor purpose) {
    switch (purpose) {
        case OpenFor::reading:
            return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        case OpenFor::reading_no_link:
            return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        case OpenFor::new_file:
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        case OpenFor::lock_file: {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            struct stat opened {};
            // A failed open is returned here as well, with open's own errno, such as ELOOP for a
            // symbolic link.
            if (fd < 0 || (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1))
                return fd;
            // A second name of the file is a link planted to have it truncated.
            ::close(fd);
            // Set after close, which could change errno itself.
            errno = EMLINK;
            return -1;
        }
    }
    return -1;
}

bool names_open_file(const fs::path& path, int fd) {
    struct stat named {
    }, opened{};
    // lstat looks at the name itself, so a symbolic link put there does not match the open file.
    // Device and inode together identify a file.
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

int create_unique_file(std::string& name_template) {
    std::string name = name_template;
    // mkostemp opens with O_EXCL: a link at the temporary name is never followed.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    // mkostemp writes into the copy, so the caller's template changes only on success and can be
    // used again after a failure.
    if (fd >= 0) name_template = name;
    return fd;
}

bool set_file_mode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode)) == 0; }

bool replace_file(const fs::path& from, const fs::path& to) {
    // rename swaps the name in one step, but fails when the two paths lie on different file
    // systems.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::size_t name_limit(const fs::path& folder) {
    // An empty folder means the current one. pathconf gives -1 on an error or when there is no
    // fixed limit, and 255 stands in then.
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

long long copy_in_kernel(int from, int to, std::size_t length) {
    // Null offsets make the kernel use and advance both files' positions, so a caller can go on
    // from there. The result may be less than length, and 0 means the source's end.
    return ::copy_file_range(from, nullptr, to, nullptr, length, 0);
}

bool disk_full_error(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

LockAnswer lock_exclusively(int fd) {
    // An flock belongs to this open file, so a second run in the same process is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockAnswer::taken;
    // LOCK_NB makes flock answer at once: EWOULDBLOCK says another holder has the lock, anything
    // else that locking failed.
    return errno == EWOULDBLOCK ? LockAnswer::busy : LockAnswer::failed;
}

}  // namespace dede::platform
