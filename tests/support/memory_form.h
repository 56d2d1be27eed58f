/*
 * Stands in for a window so that code written against Form runs without one. A test fills the
 * public maps and queues, runs the code, then reads the same members to see what it did. Controls
 * need no declaring, since an unknown one reads as empty or unchecked; staging lists are the
 * exception and must be added first.
 */
#pragma once
// An in-memory Form for tests: controls are entries of maps, message boxes are
// recorded, dialogs answer from queues.

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/execution_log.h"
#include "common/form.h"
#include "common/staging_list.h"

namespace dede::testing {

class MemoryForm : public Form {
public:
    struct Button {
        std::string caption;
        bool enabled = true;
    };

    // The log's clock stands still at 2022-10-25 9:05:03, so tests can compare log text exactly,
    // times included.
    MemoryForm() : log_([] { return DateTime{2022, 10, 25, 9, 5, 3}; }) {}

    std::string text(std::string_view control) const override {
        // An entry in texts wins over a button's caption, so a caption is only read for a control
        // that has no text of its own.
        if (auto it = texts.find(std::string(control)); it != texts.end()) return it->second;
        if (auto it = buttons.find(std::string(control)); it != buttons.end()) return it->second.caption;
        return {};
    }
    void set_text(std::string_view control, std::string_view text) override {
        texts[std::string(control)] = std::string(text);
    }
    bool is_checked(std::string_view control) const override {
        auto it = checks.find(std::string(control));
        // Looks up with find rather than [], which would add an entry and is not possible in a
        // const method.
        return it != checks.end() && it->second;
    }
    void set_button(std::string_view control, std::string_view caption, bool enabled) override {
        buttons[std::string(control)] = Button{std::string(caption), enabled};
        // buttons keeps just the latest state; the history keeps every change in order. A caption
        // "Stop" set with enabled false is added as "Stop (disabled)".
        button_history.push_back(std::string(caption) + (enabled ? "" : " (disabled)"));
    }
    std::vector<std::string> list_items(std::string_view control) const override {
        auto it = list_boxes.find(std::string(control));
        return it == list_boxes.end() ? std::vector<std::string>{} : it->second;
    }
    void set_list_items(std::string_view control, const std::vector<std::string>& items) override {
        list_boxes[std::string(control)] = items;
    }
    void message(std::string_view text) override { messages.emplace_back(text); }
    void process_events() override {
        ++events_processed;
        // The hook lets a test act in the middle of the running code, for instance to change a
        // control. The counter is raised first, so the hook sees the current call counted.
        if (on_process_events) on_process_events();
    }
    StagingList& staging_list(std::string_view control) override {
        auto it = lists.find(std::string(control));
        // Throws rather than making an empty list, because a list needs its columns, which only
        // add_list() gives.
        if (it == lists.end()) throw std::out_of_range("no staging list " + std::string(control));
        return it->second;
    }
    ExecutionLog& log() override { return log_; }
    std::optional<std::string> choose_file(std::string_view title) override {
        dialog_titles.emplace_back(title);
        return next_answer();
    }
    std::optional<std::string> choose_folder(std::string_view title) override {
        dialog_titles.emplace_back(title);
        return next_answer();
    }
    void set_clipboard(std::string_view text) override { clipboard = std::string(text); }
    void open_folder(std::string_view path) override { opened_folders.emplace_back(path); }

    void add_list(const std::string& name, std::vector<StagingColumn> columns) {
        // emplace leaves an existing list of that name as it is, rows and columns included.
        lists.emplace(name, StagingList(std::move(columns)));
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, bool> checks;
    std::map<std::string, Button> buttons;
    std::map<std::string, StagingList> lists;
    std::map<std::string, std::vector<std::string>> list_boxes;
    std::vector<std::string> messages;
    std::vector<std::string> button_history;
    // Shared by the file and folder dialogs, so answers must be queued in the order the code opens
    // them, whatever their kind.
    std::deque<std::optional<std::string>> dialog_answers;
    std::vector<std::string> dialog_titles;
    std::string clipboard;
    std::vector<std::string> opened_folders;
    int events_processed = 0;
    std::function<void()> on_process_events;

private:
    std::optional<std::string> next_answer() {
        // An unplanned dialog gets nullopt, just as if nullopt had been queued; dialog_titles
        // still shows that it was opened.
        if (dialog_answers.empty()) return std::nullopt;
        auto answer = dialog_answers.front();
        dialog_answers.pop_front();
        return answer;
    }

    ExecutionLog log_;
};

}  // namespace dede::testing
