// search-state.cc: TreeNode (one partial search path), WeightQueue (the
// ascending list of best weights of an n-best search) and the comparators
// that order the result queues.

#include <algorithm>
#include <utility>

#include "search-core.h"
#include "velk_ol/speller.h"

namespace velk_ol {

// Starts a path at state 0 of both transducers with nothing read, no output and weight 0; only the
// flag values come from the caller. The update methods branch from such a node by returning
// changed copies, so the parent stays usable for its other transitions.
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
  // Symbol 0 stands for no output: the step still moves the state and adds its weight, but the
  // collected symbols stay as they were.
  if (symbol != 0) {
    child.symbols.push_back(symbol);
  }
  child.lexicon_position = next_lexicon;
  child.path_weight += weight;
  return child;
}

// Moves the error model alone: input position, lexicon state, output and flag values carry over
// from the parent.
TreeNode TreeNode::update_mutator(TableIndex next_mutator, float weight) {
  TreeNode child(*this);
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
  return child;
}

// For steps that consume no input: the child keeps this node's input_index.
TreeNode TreeNode::update(SymbolId symbol, TableIndex next_mutator,
                          TableIndex next_lexicon, float weight) {
  return update(symbol, input_index, next_mutator, next_lexicon, weight);
}

// Not a pure test: on success the operation is applied to this node's own flag_values, so siblings
// that need the old flag state must be copied first.
bool TreeNode::try_compatible_with(FlagDiacriticOperation op) {
  return search::flag_compatible(op, flag_values.data(), flag_values.size());
}

// ---------------------------------------------------------------------------

void WeightQueue::push(float w) {
  auto it = weights.begin();
  // Stops at the first strictly greater weight, so equal weights are all kept: pushing 2 onto 1,
  // 2, 5 gives 1, 2, 2, 5.
  while (it != weights.end() && !(*it > w)) {
    ++it;
  }
  weights.insert(it, w);
}

// Drops the highest weight, which the ascending order keeps at the back; an empty queue is left
// alone.
void WeightQueue::pop() {
  if (!weights.empty()) {
    weights.pop_back();
  }
}

float WeightQueue::get_lowest() const {
  return weights.empty() ? INFINITE_WEIGHT : weights.front();
}

// An empty queue reports INFINITE_WEIGHT, so a limit taken from it prunes no finite weight.
float WeightQueue::get_highest() const {
  return weights.empty() ? INFINITE_WEIGHT : weights.back();
}

// ---------------------------------------------------------------------------

bool StringWeightComparison::operator()(std::pair<std::string, float> a,
                                        std::pair<std::string, float> b) {
  // In a std::priority_queue, which puts the greatest element on top, the > form yields the lowest
  // weight first and reverse the highest. Equal weights compare false both ways, so the strings
  // never decide the order.
  return reverse ? a.second < b.second : a.second > b.second;
}

bool StringPairWeightComparison::operator()(
    std::pair<std::pair<std::string, std::string>, float> a,
    std::pair<std::pair<std::string, std::string>, float> b) {
  return reverse ? a.second < b.second : a.second > b.second;
}

}  // namespace velk_ol
