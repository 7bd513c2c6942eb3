// search-state.cc: TreeNode (one partial search path), WeightQueue (the
// ascending list of best weights of an n-best search) and the comparators
// that order the result queues.

#include <algorithm>
#include <utility>

#include "velk_ol/speller.h"

namespace velk_ol {

namespace {

// One search position as a single number: error-model position in the high
// half, lexicon position in the low half.
unsigned long long pack_position(TableIndex mutator, TableIndex lexicon) {
  return (static_cast<unsigned long long>(mutator) << 32) | lexicon;
}

}  // namespace

TreeNode::TreeNode(FlagState flags)
    : input_index(0),
      mutator_position(0),
      lexicon_position(0),
      flag_values(std::move(flags)),
      path_weight(0.0f) {}

TreeNode::TreeNode(SymbolNumberVector syms, unsigned int input,
                   TableIndex mutator, TableIndex lexicon, FlagState flags,
                   float weight)
    : symbols(std::move(syms)),
      input_index(input),
      mutator_position(mutator),
      lexicon_position(lexicon),
      flag_values(std::move(flags)),
      path_weight(weight) {}

TreeNode TreeNode::update_lexicon(SymbolId symbol, TableIndex next_lexicon,
                                  float weight) {
  TreeNode child(*this);
  if (symbol != 0) {
    child.symbols.push_back(symbol);
  }
  child.since_input.push_back(
      pack_position(mutator_position, lexicon_position));
  child.lexicon_position = next_lexicon;
  child.path_weight += weight;
  return child;
}

TreeNode TreeNode::update_mutator(TableIndex next_mutator, float weight) {
  TreeNode child(*this);
  child.since_input.push_back(
      pack_position(mutator_position, lexicon_position));
  child.mutator_position = next_mutator;
  child.path_weight += weight;
  return child;
}

TreeNode TreeNode::update(SymbolId symbol, unsigned int next_input,
                          TableIndex next_mutator, TableIndex next_lexicon,
                          float weight) {
  TreeNode child(symbols, next_input, next_mutator, next_lexicon, flag_values,
                 path_weight + weight);
  if (symbol != 0) {
    child.symbols.push_back(symbol);
  }
  // Consuming input starts a new stretch; otherwise the stretch goes on.
  if (next_input == input_index) {
    child.since_input = since_input;
    child.since_input.push_back(
        pack_position(mutator_position, lexicon_position));
  }
  return child;
}

TreeNode TreeNode::update(SymbolId symbol, TableIndex next_mutator,
                          TableIndex next_lexicon, float weight) {
  return update(symbol, input_index, next_mutator, next_lexicon, weight);
}

bool TreeNode::try_compatible_with(FlagDiacriticOperation op) {
  SymbolId feature = op.Feature();
  if (feature >= flag_values.size()) {
    return false;  // covers NO_SYMBOL, the feature of a non-flag
  }
  short value = op.Value();
  short& current = flag_values[feature];
  switch (op.Operation()) {
    case PositiveSet:
      current = value;
      return true;
    case NegativeSet:
      current = short(-value);
      return true;
    case Require:
      return value == 0 ? current != 0 : current == value;
    case Disallow:
      return value == 0 ? current == 0 : current != value;
    case Clear:
      current = 0;
      return true;
    case Unify:
      if (current == 0 || current == value ||
          (current < 0 && -current != value)) {
        current = value;
        return true;
      }
      return false;
  }
  return false;  // an operator number outside the enumeration
}

bool TreeNode::revisits(TableIndex next_mutator,
                        TableIndex next_lexicon) const {
  unsigned long long target = pack_position(next_mutator, next_lexicon);
  if (target == pack_position(mutator_position, lexicon_position)) {
    return true;
  }
  return std::find(since_input.begin(), since_input.end(), target) !=
         since_input.end();
}

// ---------------------------------------------------------------------------

void WeightQueue::push(float w) {
  auto it = weights.begin();
  while (it != weights.end() && !(*it > w)) {
    ++it;
  }
  weights.insert(it, w);
}

void WeightQueue::pop() {
  if (!weights.empty()) {
    weights.pop_back();
  }
}

float WeightQueue::get_lowest() const {
  return weights.empty() ? INFINITE_WEIGHT : weights.front();
}

float WeightQueue::get_highest() const {
  return weights.empty() ? INFINITE_WEIGHT : weights.back();
}

// ---------------------------------------------------------------------------

bool StringWeightComparison::operator()(std::pair<std::string, float> a,
                                        std::pair<std::string, float> b) {
  return reverse ? a.second < b.second : a.second > b.second;
}

bool StringPairWeightComparison::operator()(
    std::pair<std::pair<std::string, std::string>, float> a,
    std::pair<std::pair<std::string, std::string>, float> b) {
  return reverse ? a.second < b.second : a.second > b.second;
}

}  // namespace velk_ol
