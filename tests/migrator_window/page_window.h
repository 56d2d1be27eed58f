#pragma once
// The page "整站迁移" in a real window for the tests: a window whose message
// boxes print, as in the scripted mode, and the script lines that point it
// at a site and a target.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <chrono>
#include <sstream>
#include <string>
#include <string_view>

#include "common/execution_log.h"
#include "common/time_text.h"
#include "migrator_window/migrator_window.h"
#include "site_profile/site_profile.h"
#include "window_common/script_runner.h"

namespace dede::testing {

inline const MigratorVariant& variant_of(site_profile::TargetKind kind) {
    return kind == site_profile::TargetKind::sqlite ? sqlite_migrator() : mysql_migrator();
}

// A window whose message boxes print, as in the scripted mode.
class PageWindow {
public:
    explicit PageWindow(site_profile::TargetKind kind) : window_(variant_of(kind), log_) {
        window_.form().set_script_output(&messages_);
    }

    MigratorWindow& window() { return window_; }
    WidgetForm& form() { return window_.form(); }
    ExecutionLog& log() { return log_; }

    // Runs script lines; returns what they printed since the last call.
    std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream err;
        const ScriptOutcome outcome = run_script(in, form(), messages_, err);
        EXPECT_EQ(outcome.exit_status, 0) << err.str();
        return printed();
    }

    std::string printed() {
        std::string text = messages_.str();
        messages_.str({});
        return text;
    }

    void click(const char* button) {
        auto* widget = qobject_cast<QAbstractButton*>(form().find_control(button));
        ASSERT_TRUE(widget) << button;
        widget->click();
    }

    bool enabled(std::string_view control) { return form().find_control(control)->isEnabled(); }

    // Every button of the window's operations, and the page's start button, usable again.
    void expect_buttons_usable() {
        for (const auto& operations : variant_of(kind()).operations)
            for (const ButtonOperation& operation : operations)
                EXPECT_TRUE(enabled(operation.button)) << operation.button;
        EXPECT_TRUE(enabled("开始迁移"));
        EXPECT_TRUE(enabled("载入配置"));
        EXPECT_FALSE(enabled("停止"));
    }

    site_profile::TargetKind kind() {
        return form().find_control("编辑框7") ? site_profile::TargetKind::sqlite
                                              : site_profile::TargetKind::mysql;
    }

private:
    ExecutionLog log_;
    MigratorWindow window_;
    std::ostringstream messages_;
};

// Script lines that put a profile's logins, target and custom model into the boxes.
inline std::string boxes_script(const site_profile::SiteProfile& profile) {
    const auto& source = profile.source.login;
    std::string script = "set 编辑框8 " + source.host + "\nset 编辑框13 " + std::to_string(source.port) +
                         "\nset 编辑框9 " + source.user + "\nset 编辑框10 " + source.password +
                         "\nset 编辑框12 " + source.database + "\n";
    if (profile.target.kind == site_profile::TargetKind::sqlite) {
        script += "set 编辑框7 " + profile.target.file.string() + "\n";
    } else {
        const auto& target = profile.target.login;
        script += "set 编辑框19 " + target.host + "\nset 编辑框24 " + std::to_string(target.port) +
                  "\nset 编辑框20 " + target.user + "\nset 编辑框21 " + target.password + "\nset 编辑框22 " +
                  target.database + "\n";
    }
    // The sample site's custom model; ids kept, so a second run resumes.
    return script +
           "set 编辑框25 dede_addoncase\nset 编辑框27 17\nset 编辑框23 9\n"
           "set 编辑框26 story\nset 编辑框3 body\nset 编辑框6 3\n"
           "set 编辑框4 gallery\nset 编辑框5 pics\nset 编辑框17 6\n"
           "check 选择框3 on\n";
}

// Handles the window's events until `done` or a minute has passed.
template <typename Done>
bool wait_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline std::string now_text() { return standard_time_text(current_local_time()); }

}  // namespace dede::testing
