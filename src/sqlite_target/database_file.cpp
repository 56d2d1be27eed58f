/*
 * Tells a usable database path from an unusable one by asking the file system first and reading
 * the content last. Each check returns its own message at once, so the later ones can rely on the
 * earlier, and an empty string means acceptance.
 */
#include "sqlite_target/database_file.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace dede::sqlite_target {

namespace {

// Every SQLite database file begins with these 16 bytes.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

constexpr std::string_view kNothingWritten = "未写入任何数据。";

// Gives a noun phrase that the caller sets inside its sentence; pipes and sockets fall to the
// default.
std::string what_it_is(std::filesystem::file_type type) {
    switch (type) {
        case std::filesystem::file_type::directory:
            return "一个文件夹";
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block:
            return "一个设备";
        default:
            return "一个特殊文件";
    }
}

}  // namespace

// Links are followed, so a link to a regular file is judged by its target.
std::string database_file_refusal(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    // Comes before the test of `error`, which may be set for a missing path too.
    if (status.type() == std::filesystem::file_type::not_found)
        return "NUVOKCMS数据库文件不存在：" + name +
               "。请选择NuvokCMS网站已有的SQLite数据库文件（或一个空文件）。" + std::string(kNothingWritten);
    if (error)
        return "无法读取NUVOKCMS数据库文件 " + name + "：" + error.message() + "。" +
               std::string(kNothingWritten);
    // Must precede the open: opening a pipe to read would wait for a writer.
    if (status.type() != std::filesystem::file_type::regular)
        return name + " 不是NUVOKCMS数据库：它是" + what_it_is(status.type()) + "，不是数据库文件。" +
               std::string(kNothingWritten);
    std::ifstream in(file, std::ios::binary);
    if (!in) return "无法读取NUVOKCMS数据库文件 " + name + "。" + std::string(kNothingWritten);
    std::string start(kSqliteHeader.size(), '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    // Cuts the buffer to the bytes read: an empty file leaves 0 and passes, a 5-byte file leaves 5
    // and cannot equal the 16-byte header.
    start.resize(static_cast<std::size_t>(in.gcount()));
    // An empty file is an empty database to SQLite.
    if (start.empty() || start == kSqliteHeader) return {};
    return name + " 不是NUVOKCMS数据库：它不是SQLite数据库文件（例如是文本文件或其他程序的文件）。" +
           std::string(kNothingWritten);
}

}  // namespace dede::sqlite_target
