#pragma once
// What the whole-site run tests stand on: the sample DedeCMS site loaded on
// a MariaDB server, a NuvokCMS target of either kind, and the profile that
// joins them.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "site_profile/site_profile.h"
#include "support/by_hand_migration.h"
#include "support/private_server.h"

namespace dede::testing {

std::string test_env(const char* name);

// A scratch folder of its own, removed afterwards.
class RunFolder {
public:
    RunFolder();
    ~RunFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs SQL through the mariadb client on a server (several statements, a
// fixture file's text); false when the client failed.
bool mariadb_client(const std::string& port, const std::string& database, const std::string& sql);

// A SELECT through the mariadb client, each row's cells as it prints them.
Rows mariadb_rows(const std::string& port, const std::string& database, const std::string& select);

// A DedeCMS database made from schema.sql and a fixture, dropped afterwards.
class DedeSite {
public:
    explicit DedeSite(const std::string& fixture = "sample_site.sql",
                      std::string port = test_env("DEDE_TEST_MYSQL_PORT"));
    ~DedeSite();
    const std::string& name() const { return name_; }
    const std::string& port() const { return port_; }
    void run(const std::string& sql) const;
    Rows rows(const std::string& select) const;

private:
    std::string name_;
    std::string port_;
};

// Adds `count` published articles with ~1 KB bodies to category 2, ids from 1001.
void add_articles(const DedeSite& site, int count);

// A NuvokCMS target with the three tables, empty.
class NuvokTarget {
public:
    virtual ~NuvokTarget() = default;
    virtual site_profile::TargetProfile profile() const = 0;
    virtual Rows rows(const std::string& select) const = 0;
    virtual void run(const std::string& sql) const = 0;
    std::string value(const std::string& select) const;
};

std::unique_ptr<NuvokTarget> make_target(site_profile::TargetKind kind, const RunFolder& folder,
                                         const std::string& name);

// The profile of the by-hand migration of the sample site (ids and times
// kept, the custom model of category 9).
site_profile::SiteProfile sample_profile(const DedeSite& site, const NuvokTarget& target);

// Every row of the NuvokCMS tables, in a stable order.
Rows table_rows(const NuvokTarget& target, const char* table, const char* columns);

// Two targets' rows, equal but for the clock times of the runs after `run_start`.
void expect_same_tables(const NuvokTarget& expected, const NuvokTarget& actual, const std::string& run_start);

}  // namespace dede::testing
