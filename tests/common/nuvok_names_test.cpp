// The label names that the converter and the run both give DedeCMS's
// custom tags and ad codes.

#include "common/nuvok_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace dede {
namespace {

bool label_shaped(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

TEST(LabelName, EveryNameBecomesALabelNameOfItsOwn) {
    const std::string long_name(98, 'a');
    const struct {
        NamedBlock block;
        std::string dede;
        std::string label;  // empty: a hashed name
    } cases[] = {
        {NamedBlock::mytag, "hot", "mytag_hot"},
        {NamedBlock::myad, "index_001", "myad_index_001"},
        // DedeCMS finds its row whatever the case the template writes.
        {NamedBlock::myad, "TopAD.v-2", "myad_topad.v-2"},
        {NamedBlock::mytag, "首页横幅", ""},
        {NamedBlock::mytag, "two words", ""},
        {NamedBlock::mytag, "", ""},
        {NamedBlock::mytag, long_name, ""},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        const std::string name = label_name(c.block, c.dede);
        SCOPED_TRACE(c.dede);
        EXPECT_TRUE(label_shaped(name)) << name;
        if (!c.label.empty()) {
            EXPECT_EQ(name, c.label);
        }
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(label_name(c.block, c.dede), name);  // the same name every time
    }
    // The two tables are name spaces of their own, and a hashed name cannot
    // be a plain name's.
    EXPECT_NE(label_name(NamedBlock::mytag, "x"), label_name(NamedBlock::myad, "x"));
    EXPECT_EQ(label_name(NamedBlock::mytag, "首页横幅").rfind("mytag-", 0), 0U);
}

}  // namespace
}  // namespace dede
