#include "target_rows/run_lock.h"

#include <cctype>

namespace dede {

namespace {
// Rows and time between two questions to the lock for rows sent one at a
// time, far less than a second run needs from taking the lock to its first
// write; and a pause in the writing (the run read, or waited, meanwhile)
// always asks, since a whole second run may have started in it.
constexpr std::size_t kRowsBetweenChecks = 1000;
constexpr std::chrono::milliseconds kTimeBetweenChecks{100};
constexpr std::chrono::milliseconds kPause{10};
}  // namespace

std::string lock_time_or_nothing(std::string_view text) {
    constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size()) return {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return {};
    }
    return std::string(text);
}

bool LockWatch::may_write() {
    if (!lost_.empty()) return false;
    if (!lock_) return true;
    const auto now = std::chrono::steady_clock::now();
    const bool ask = !asked_once_ || ++rows_since_ >= kRowsBetweenChecks ||
                     now - asked_ >= kTimeBetweenChecks || now - last_write_ >= kPause;
    last_write_ = now;
    return !ask || may_write_batch();
}

bool LockWatch::may_write_batch() {
    if (!lost_.empty()) return false;
    if (!lock_) return true;
    if (std::string why = lock_->lost(); !why.empty()) {
        lost_ = "本次运行对NUVOKCMS数据库的锁已丢失（" + why + "）";
        return false;
    }
    asked_once_ = true;
    asked_ = last_write_ = std::chrono::steady_clock::now();
    rows_since_ = 0;
    return true;
}

}  // namespace dede
