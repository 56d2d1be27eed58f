#pragma once
// The boundary of an operation of the whole-site run: an exception nothing
// below expected (memory run out, a library's throw) ends the operation with
// a message in the user's words, as any other failure does, never the program.

#include <exception>
#include <string>

namespace dede::site_migration {

// Runs `operation`; false, with the exception's words in `what`, when one
// escaped it.
template <class Operation>
[[nodiscard]] bool within_boundary(Operation&& operation, std::string& what) noexcept {
    try {
        operation();
        return true;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
        what = "未知错误";
    }
    return false;
}

}  // namespace dede::site_migration
