#pragma once
// Where the address plan keeps its addresses: a private scratch SQLite
// database on disk, gone when the last plan that shares it is. A site of a
// million items has several million old addresses; held in memory they
// would make the run's memory grow with the site, here they cost a fixed
// page cache. Keyed by the old address, so that they come out in its order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace dede::site_urls {

struct Redirect;

class PlanStore {
public:
    PlanStore();
    ~PlanStore();
    PlanStore(const PlanStore&) = delete;
    PlanStore& operator=(const PlanStore&) = delete;

    // False when the scratch database could not be made or written (a full disk).
    bool ok() const { return ok_; }

    // Adds an old address; when it is there already, gives the one there.
    std::optional<Redirect> add(const Redirect& redirect, bool same);
    std::optional<Redirect> find(const std::string& old_path) const;
    // Each redirect (same: each address that stays), in old-address order.
    void each(bool same, const std::function<void(const Redirect&)>& visit) const;
    // A new address (raw) that some old one leads to.
    bool leads_to(const std::string& raw_new_path) const;
    // Claims a new address for content `id`; gives the content that had it.
    std::optional<std::int64_t> claim(const std::string& new_path, std::int64_t id);
    // The page an item (category: a category) was served at.
    void set_page(bool category, std::int64_t id, const std::string& page);
    std::optional<std::string> page(bool category, std::int64_t id) const;

    // Ends the writing: what was added is committed, and reads begin.
    void finish();

private:
    sqlite3_stmt* statement(int which) const;
    bool run(sqlite3_stmt* statement);

    sqlite3* db_ = nullptr;
    mutable sqlite3_stmt* statements_[9] = {};  // one of each kind, prepared when first used
    bool ok_ = false;
    bool writing_ = false;
};

}  // namespace dede::site_urls
