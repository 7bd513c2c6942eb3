// Tests of the search state (TreeNode with its loop guard and flag
// evaluation), WeightQueue and the result-queue comparators.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "velk_ol/speller.h"

namespace {

using velk_ol::FlagDiacriticOperation;
using velk_ol::FlagState;
using velk_ol::TreeNode;

// Each field gets its own value, and the two next to each other of the same kind (7 for the
// mutator, 9 for the lexicon) differ too, so a constructor or extension that swaps or forgets an
// argument shows up in the checks. The tests below work their expected values out from these
// numbers.
TreeNode sample_node() {
  return TreeNode({4, 5}, 2, 7, 9, FlagState{1, -2}, 1.5f);
}

TEST(SearchStateTreeNode, StartNodeAndSixFieldConstructor) {
  TreeNode start(FlagState(3, 0));
  EXPECT_TRUE(start.symbols.empty());
  EXPECT_EQ(start.input_index, 0u);
  EXPECT_EQ(start.mutator_position, 0u);
  EXPECT_EQ(start.lexicon_position, 0u);
  EXPECT_EQ(start.flag_values, FlagState(3, 0));
  EXPECT_EQ(start.path_weight, 0.0f);

  TreeNode n = sample_node();
  EXPECT_EQ(n.symbols, (velk_ol::SymbolNumberVector{4, 5}));
  EXPECT_EQ(n.input_index, 2u);
  EXPECT_EQ(n.mutator_position, 7u);
  EXPECT_EQ(n.lexicon_position, 9u);
  EXPECT_EQ(n.flag_values, (FlagState{1, -2}));
  EXPECT_EQ(n.path_weight, 1.5f);
}

TEST(SearchStateTreeNode, ExtensionsBuildChildrenAndLeaveTheParent) {
  struct Case {
    const char* name;
    // A lambda without captures converts to a plain function pointer, so each row can carry its
    // own call, including calls to the two overloads of update.
    TreeNode (*extend)(TreeNode&);
    velk_ol::SymbolNumberVector symbols;
    unsigned input_index;
    velk_ol::TableIndex mutator, lexicon;
    float weight;
  };
  // Expected values follow from sample_node. The weight is added to the parent's 1.5:
  // update_lexicon(6, 11, 0.5f) gives 2.0, and a negative -0.5 lowers it to 1.0. Symbol 0 is
  // epsilon: states and weight still change, but nothing is appended to 4, 5. The five-argument
  // update replaces the input index with the 3 it is given, while the four-argument one leaves it
  // at 2.
  const Case cases[] = {
      {"update_lexicon",
       [](TreeNode& n) { return n.update_lexicon(6, 11, 0.5f); },
       {4, 5, 6},
       2,
       7,
       11,
       2.0f},
      {"update_lexicon with epsilon",
       [](TreeNode& n) { return n.update_lexicon(0, 12, 0.25f); },
       {4, 5},
       2,
       7,
       12,
       1.75f},
      {"update_mutator",
       [](TreeNode& n) { return n.update_mutator(13, 1.0f); },
       {4, 5},
       2,
       13,
       9,
       2.5f},
      {"update consuming",
       [](TreeNode& n) { return n.update(8, 3, 14, 15, -0.5f); },
       {4, 5, 8},
       3,
       14,
       15,
       1.0f},
      {"update with epsilon",
       [](TreeNode& n) { return n.update(0, 3, 14, 15, 0.0f); },
       {4, 5},
       3,
       14,
       15,
       1.5f},
      {"update keeping the input index",
       [](TreeNode& n) { return n.update(8, 16, 17, 2.0f); },
       {4, 5, 8},
       2,
       16,
       17,
       3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for every row, so the parent checks below see the effect of this row's call
    // alone.
    TreeNode parent = sample_node();
    TreeNode child = c.extend(parent);
    EXPECT_EQ(child.symbols, c.symbols);
    EXPECT_EQ(child.input_index, c.input_index);
    EXPECT_EQ(child.mutator_position, c.mutator);
    EXPECT_EQ(child.lexicon_position, c.lexicon);
    // Exact comparison works because all weights in the table are multiples of 0.25, whose sums
    // have no rounding error.
    EXPECT_EQ(child.path_weight, c.weight);
    EXPECT_EQ(child.flag_values, (FlagState{1, -2}));
    // The parent is untouched.
    EXPECT_EQ(parent.symbols, (velk_ol::SymbolNumberVector{4, 5}));
    EXPECT_EQ(parent.lexicon_position, 9u);
    EXPECT_EQ(parent.path_weight, 1.5f);
  }
}

TEST(SearchStateTreeNode, CopyMoveAndAssignment) {
  TreeNode n = sample_node();
  // Taken before the move, because n loses its sequences there and the assignment further down
  // needs a full source.
  TreeNode copy(n);
  EXPECT_EQ(copy.symbols, n.symbols);
  EXPECT_EQ(copy.flag_values, n.flag_values);
  TreeNode moved(std::move(n));
  EXPECT_EQ(moved.symbols, (velk_ol::SymbolNumberVector{4, 5}));
  EXPECT_EQ(moved.flag_values, (FlagState{1, -2}));
  EXPECT_EQ(moved.lexicon_position, 9u);
  // Moving takes the sequences over and copies the scalars.
  EXPECT_TRUE(n.symbols.empty());      // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(n.flag_values.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(n.input_index, 2u);
  EXPECT_EQ(n.path_weight, 1.5f);
  // Starts with no flags at all, so the assignment has to bring over the length of the flag state
  // as well as its values.
  TreeNode assigned(FlagState{});
  assigned = copy;
  EXPECT_EQ(assigned.input_index, 2u);
  EXPECT_EQ(assigned.mutator_position, 7u);
  EXPECT_EQ(assigned.flag_values, (FlagState{1, -2}));
  EXPECT_EQ(assigned.path_weight, 1.5f);
}

// A feature holds 0 when unset, v when set to v, and -v when set to "anything but v". N with 3
// therefore stores -3, which Require 3 rejects, Disallow 3 accepts, and Unify rejects for 3 but
// turns into 4 for 4. Value 0 in Require and Disallow asks only whether the feature is set, and a
// negative setting counts as set.
TEST(SearchStateFlags, OperatorTable) {
  struct Case {
    const char* name;
    short before;
    velk_ol::FlagDiacriticOperator op;
    short value;
    bool compatible;
    // Checked on incompatible rows too: a refused operation must leave the old value, as in "U
    // other", where 5 stays 5.
    short after;
  };
  const Case cases[] = {
      {"P sets", 0, velk_ol::PositiveSet, 3, true, 3},
      {"P overwrites", -2, velk_ol::PositiveSet, 3, true, 3},
      {"N sets negative", 4, velk_ol::NegativeSet, 3, true, -3},
      {"R0 unset", 0, velk_ol::Require, 0, false, 0},
      {"R0 positive", 2, velk_ol::Require, 0, true, 2},
      {"R0 negative", -2, velk_ol::Require, 0, true, -2},
      {"R3 equal", 3, velk_ol::Require, 3, true, 3},
      {"R3 other", 4, velk_ol::Require, 3, false, 4},
      {"R3 after N3", -3, velk_ol::Require, 3, false, -3},
      {"D0 unset", 0, velk_ol::Disallow, 0, true, 0},
      {"D0 set", -1, velk_ol::Disallow, 0, false, -1},
      {"D3 equal", 3, velk_ol::Disallow, 3, false, 3},
      {"D3 after N3", -3, velk_ol::Disallow, 3, true, -3},
      {"C clears", -5, velk_ol::Clear, 0, true, 0},
      {"U unset", 0, velk_ol::Unify, 2, true, 2},
      {"U same", 2, velk_ol::Unify, 2, true, 2},
      {"U other", 5, velk_ol::Unify, 2, false, 5},
      {"U3 after N3", -3, velk_ol::Unify, 3, false, -3},
      {"U4 after N3", -3, velk_ol::Unify, 4, true, 4},
      {"operator 6", 1, velk_ol::FlagDiacriticOperator(6), 1, false, 1},
      {"operator 99", 0, velk_ol::FlagDiacriticOperator(99), 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The operation addresses feature 1; its neighbours 7 and -7 reveal a read or write at the
    // wrong index.
    TreeNode n(FlagState{7, c.before, -7});
    EXPECT_EQ(n.try_compatible_with(FlagDiacriticOperation(c.op, 1, c.value)),
              c.compatible);
    EXPECT_EQ(n.flag_values, (FlagState{7, c.after, -7}));
  }
}

// With two features the valid indices are 0 and 1, so 2 is just past the end. PositiveSet is used
// because it succeeds whatever the old value, which leaves the index as the only reason to refuse.
TEST(SearchStateFlags, FeatureOutsideTheStateIsNeverCompatible) {
  TreeNode n(FlagState{0, 0});
  EXPECT_FALSE(n.try_compatible_with(
      FlagDiacriticOperation(velk_ol::PositiveSet, 2, 1)));
  EXPECT_FALSE(n.try_compatible_with(FlagDiacriticOperation()));  // not a flag
  EXPECT_EQ(n.flag_values, (FlagState{0, 0}));
}

TEST(SearchStateWeightQueue, KeepsAscendingOrderWithNewestEqualLast) {
  velk_ol::WeightQueue q;
  const float max_float = std::numeric_limits<float>::max();
  // An empty queue answers the largest float from both ends, so a caller comparing against it
  // finds no finite weight above the bound.
  EXPECT_EQ(q.get_lowest(), max_float);
  EXPECT_EQ(q.get_highest(), max_float);
  EXPECT_EQ(q.get_lowest(), 3.4028235e38f);
  for (float w : {2.0f, 1.0f, 2.0f, 3.0f}) {
    q.push(w);
  }
  EXPECT_EQ(q.weights, (std::list<float>{1.0f, 2.0f, 2.0f, 3.0f}));
  EXPECT_EQ(q.size(), 4u);
  // pop removes the highest weight, at the back of the list, and not the lowest: 3.0 goes and 1.0
  // stays.
  q.pop();
  EXPECT_EQ(q.weights, (std::list<float>{1.0f, 2.0f, 2.0f}));
  EXPECT_EQ(q.get_lowest(), 1.0f);
  EXPECT_EQ(q.get_highest(), 2.0f);
  q.push(0.5f);
  q.push(9.0f);
  EXPECT_EQ(q.get_lowest(), 0.5f);
  EXPECT_EQ(q.get_highest(), 9.0f);
  q = velk_ol::WeightQueue();
  EXPECT_EQ(q.size(), 0u);
  EXPECT_EQ(q.get_highest(), max_float);
}

TEST(SearchStateWeightQueue, EqualWeightsStayInPushOrder) {
  // 0.0 and -0.0 are equal weights that can still be told apart: a newly
  // pushed weight goes after every stored weight that is not greater.
  struct Case {
    const char* name;
    std::vector<float> pushes;
    // Comparing with == would not do: it takes 0.0 and -0.0 as equal and a NaN as different from
    // itself.
    std::vector<float> expected;  // compared bit for bit
  };
  const float nan = std::nanf("");
  // In the equal run, the last 0.0 passes over 0.0 and -0.0 and stops before 1.0, the first stored
  // weight greater than it.
  const Case cases[] = {
      {"zero then negative zero", {0.0f, -0.0f}, {0.0f, -0.0f}},
      {"negative zero then zero", {-0.0f, 0.0f}, {-0.0f, 0.0f}},
      {"equal run between others",
       {1.0f, 0.0f, -0.0f, 2.0f, 0.0f},
       {0.0f, -0.0f, 0.0f, 1.0f, 2.0f}},
      // No stored weight is greater than a NaN, so it goes last; nor is a
      // NaN greater than anything, so later weights pass it.
      {"NaN is appended", {1.0f, nan, 0.5f}, {0.5f, 1.0f, nan}},
      {"weights pass a NaN", {nan, 2.0f, 1.0f}, {nan, 1.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velk_ol::WeightQueue q;
    for (float w : c.pushes) {
      q.push(w);
    }
    std::vector<uint32_t> got, expected;
    for (float w : q.weights) {
      uint32_t bits;
      std::memcpy(&bits, &w, sizeof bits);
      got.push_back(bits);
    }
    for (float w : c.expected) {
      uint32_t bits;
      std::memcpy(&bits, &w, sizeof bits);
      expected.push_back(bits);
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(SearchStateOrdering, ComparatorsLookAtTheWeightOnly) {
  velk_ol::StringWeightComparison forward(false);
  velk_ol::StringWeightComparison backward(true);
  // String order runs against weight order here, so a comparator that looked at the strings would
  // give the opposite answers.
  std::pair<std::string, float> light("z", 1.0f), heavy("a", 2.0f);
  // The forward comparator is true when its left side is heavier. A priority queue keeps its
  // greatest element on top, so this reversed sense puts the lightest there.
  EXPECT_TRUE(forward(heavy, light));
  EXPECT_FALSE(forward(light, heavy));
  EXPECT_FALSE(forward(light, light));
  EXPECT_TRUE(backward(light, heavy));
  EXPECT_FALSE(backward(heavy, light));
  // Comparisons with a NaN are false both ways, so neither direction ranks it before or after a
  // number.
  std::pair<std::string, float> nan("n", std::nanf(""));
  EXPECT_FALSE(forward(nan, light));
  EXPECT_FALSE(forward(light, nan));
  EXPECT_FALSE(backward(nan, light));
  EXPECT_FALSE(backward(light, nan));

  velk_ol::StringPairWeightComparison pair_forward(false);
  velk_ol::StringPairWeightComparison pair_backward(true);
  // Both pairs share the first string, and the second strings again run against the weights.
  std::pair<std::pair<std::string, std::string>, float> p1({"a", "b"}, 1.0f),
      p2({"a", "a"}, 2.0f);
  EXPECT_TRUE(pair_forward(p2, p1));
  EXPECT_FALSE(pair_forward(p1, p2));
  EXPECT_TRUE(pair_backward(p1, p2));
  EXPECT_FALSE(pair_backward(p2, p1));
  std::pair<std::pair<std::string, std::string>, float> pair_nan({"n", "n"},
                                                                 std::nanf(""));
  EXPECT_FALSE(pair_forward(pair_nan, p1));
  EXPECT_FALSE(pair_forward(p1, pair_nan));
  EXPECT_FALSE(pair_backward(pair_nan, p1));
  EXPECT_FALSE(pair_backward(p1, pair_nan));
}

TEST(SearchStateOrdering, QueuesPopLowestWeightFirst) {
  // The direction is a constructor argument of the comparator, not part of its type, so the queue
  // must be handed an instance.
  velk_ol::WeightedStringQueue q{velk_ol::StringWeightComparison(false)};
  q.push({"a", 2.0f});
  q.push({"b", 1.0f});
  q.push({"c", 3.0f});
  std::string order;
  while (!q.empty()) {
    order += q.top().first;
    q.pop();
  }
  // Weights 2, 1, 3 were pushed for a, b, c, so b leaves first.
  EXPECT_EQ(order, "bac");

  velk_ol::WeightedPairQueue pq{velk_ol::StringPairWeightComparison(false)};
  pq.push({{"x", "1"}, 0.5f});
  pq.push({{"y", "2"}, -1.0f});
  pq.push({{"z", "3"}, 0.75f});
  std::string pair_order;
  while (!pq.empty()) {
    // Collects the second string of each pair; the weights 0.5, -1 and 0.75 give "213", with the
    // negative weight ahead of the positive ones.
    pair_order += pq.top().first.second;
    pq.pop();
  }
  EXPECT_EQ(pair_order, "213");
}

}  // namespace
