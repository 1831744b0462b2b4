// The name table against the standard set it stands in for: the same answers through inserts,
// marks and erases in any order, also across growth and the wrap of its array.
#include "platform/name_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

namespace platform {
namespace {

TEST(NameTableTest, AnswersAsAStandardMapThroughInsertsMarksAndErases) {
  std::mt19937 gen(7);
  // Few distinct names, so that inserts meet names already there and erases meet long runs.
  for (const int distinct : {3, 40, 3000}) {
    NameTable table;
    std::unordered_map<std::string, bool> expected;
    std::uniform_int_distribution<int> pick(0, distinct - 1), op(0, 9);
    for (int step = 0; step < 20000; ++step) {
      const std::string name = "IMG_" + std::to_string(pick(gen)) + (step % 7 == 0 ? "" : ".jpg");
      switch (op(gen)) {
        case 0:
        case 1:
          if (NameTable::Entry* e = table.find(name)) {
            table.erase(e);
            expected.erase(name);
          }
          break;
        case 2:
          if (NameTable::Entry* e = table.find(name)) {
            e->mark = !e->mark;
            expected[name] = e->mark;
          }
          break;
        default: {
          const auto [e, added] = table.insert(name);
          ASSERT_EQ(added, !expected.contains(name)) << name;
          ASSERT_EQ(table.name(*e), name);
          expected.try_emplace(name, false);
          ASSERT_EQ(e->mark, expected[name]) << name;
        }
      }
      ASSERT_EQ(table.size(), expected.size());
      if (step % 997 == 0) {
        for (const auto& [n, mark] : expected) {
          const NameTable::Entry* e = table.find(n);
          ASSERT_TRUE(e) << n;
          EXPECT_EQ(e->mark, mark) << n;
        }
        std::size_t seen = 0;
        table.forEach([&](const NameTable::Entry& e) {
          ++seen;
          EXPECT_TRUE(expected.contains(std::string(table.name(e))));
        });
        EXPECT_EQ(seen, expected.size());
      }
    }
    EXPECT_FALSE(table.contains("never"));
    const unsigned before = table.generation();
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(table.contains("IMG_1.jpg"));
    EXPECT_NE(table.generation(), before);
  }
}

}  // namespace
}  // namespace platform
