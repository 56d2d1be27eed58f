#pragma once
// The subcommands of dede2nuvok, each from its parsed options to its exit
// status (see command_session.h).

#include <string>

#include "apps/dede2nuvok_texts.h"

namespace dede::apps {

struct MigrateOptions {
    std::string file;
    bool fresh = false;
    bool yes = false;  // --fresh without the question at a terminal
    bool update = false;
    bool force = false;    // with update: DedeCMS's side over NuvokCMS's edits
    bool restore = false;  // with update: rows deleted in NuvokCMS written again
    bool dry_run = false;
    std::string folder;
    bool reload = false;
    std::string command;
};

int migrate(const MigrateOptions& options, const Dede2nuvokTexts& texts);
int verify(const std::string& file, const std::string& folder, bool reload, const Dede2nuvokTexts& texts);
int files(const std::string& file, const std::string& folder, bool reload, const std::string& command,
          const Dede2nuvokTexts& texts);
// With `check_base`, every new address asked of the running site instead.
int urls(const std::string& file, const std::string& folder, bool reload, const std::string& check_base,
         const std::string& command, const Dede2nuvokTexts& texts);
struct RollbackOptions {
    bool dry_run = false;
    bool force = false;
    bool yes = false;  // no question at a terminal
};
int rollback(const std::string& file, const RollbackOptions& options, const Dede2nuvokTexts& texts);

}  // namespace dede::apps
