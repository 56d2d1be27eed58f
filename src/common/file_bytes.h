#pragma once
// Whole-file reads and writes that report every failure: a folder, a device
// that fails to read or a full disk never passes for an empty or a saved file.

#include <optional>
#include <string>
#include <string_view>

namespace dede {

// The file's bytes; nothing when it cannot be opened or read to its end.
[[nodiscard]] std::optional<std::string> read_file_bytes(const std::string& path);

// Creates or replaces the file; false unless every byte reached it.
[[nodiscard]] bool write_file_bytes(const std::string& path, std::string_view bytes);

enum class CopyOutcome { copied, unreadable, not_written };

// Creates or replaces `to` with the bytes of `from`, a piece at a time, so a
// large file never sits in memory whole. The copy gets fresh permissions:
// a read-only source does not make a result that a later run cannot replace.
// A file copied onto itself stays as it is.
[[nodiscard]] CopyOutcome copy_file_bytes(const std::string& from, const std::string& to);

}  // namespace dede
