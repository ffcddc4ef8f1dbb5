// Tree statistics and tree writing. A build can fail when some code would pass the
// greatest length; the counts are then flattened (halved, keeping every used value)
// and the build tried again, so a movie with a very uneven value distribution still
// gets trees, only slightly less compact ones.
#include "vex/encoder/tree_coder.h"

#include <algorithm>
#include <vector>

namespace vexenc {
namespace {

constexpr int kMaxFlattening = 24;
// Node storage of a tree with one value: the leaf and the three cache slots. The
// Huffman encoder reports one entry more for it.
constexpr int32_t kSingleValueReported = 20;
constexpr uint32_t kSingleValueStorage = 4 * (1 + 3);
constexpr std::array<const char *, vexor::kTreeCount> kTreeNames{"mask", "colour", "full", "type"};

}  // namespace

std::unique_ptr<TreeCoder> TreeCoder::Create() {
  auto coder = std::make_unique<TreeCoder>(Key{});
  for (auto &h : coder->huff_) {
    h.reset(HuffOpen(0));
    if (!h) return nullptr;
    HuffInitStats(h.get());
  }
  return coder;
}

void TreeCoder::Count(const FrameOps &ops) {
  for (auto &h : huff_) HuffInitLasts(h.get());
  for (uint32_t op : ops) {
    const uint32_t target = OpTarget(op);
    if (target < vexor::kTreeCount) HuffAddStat(huff_[target].get(), OpValue(op));
  }
}

void TreeCoder::ResetCounts() {
  for (auto &h : huff_) HuffInitStats(h.get());
}

bool TreeCoder::WriteTrees(ORVFile *file, std::array<uint32_t, vexor::kTreeCount> &storage, std::string &error) {
  for (int t = 0; t < vexor::kTreeCount; ++t) {
    if (!WriteTree(t, file, storage[t], error)) return false;
  }
  return true;
}

bool TreeCoder::WriteTree(int tree, ORVFile *file, uint32_t &storage, std::string &error) {
  Huff *h = huff_[tree].get();
  HuffSetOutput(h, file);
  if (!h->has_statistics) {
    storage = static_cast<uint32_t>(HuffStartEncode(h));
    return true;
  }
  // A failed build leaves its marks in the table; keep the counts to start again.
  std::vector<uint32_t> counts(65536);
  for (uint32_t v = 0; v < counts.size(); ++v) counts[v] = h->symbols[v].code;
  std::array<uint32_t, 3> hits{h->escapes[0], h->escapes[1], h->escapes[2]};
  for (int attempt = 0; attempt <= kMaxFlattening; ++attempt) {
    const int32_t size = HuffStartEncode(h);
    if (size > 0) {
      storage = size == kSingleValueReported ? kSingleValueStorage : static_cast<uint32_t>(size);
      return true;
    }
    for (uint32_t &c : counts) c = c ? std::max(1u, c >> 1) : 0;
    for (uint32_t &c : hits) c >>= 1;
    HuffInitStats(h);
    for (uint32_t v = 0; v < counts.size(); ++v) h->symbols[v].code = counts[v];
    for (int i = 0; i < 3; ++i) h->escapes[i] = hits[i];
    h->has_statistics = 1;
  }
  error = std::string("cannot build the ") + kTreeNames[tree] + " tree: its values use up every 16-bit value";
  return false;
}

void TreeCoder::Code(const FrameOps &ops, ORVFile *file) {
  for (auto &h : huff_) HuffInitLasts(h.get());
  for (uint32_t op : ops) {
    const uint32_t target = OpTarget(op);
    if (target < vexor::kTreeCount) {
      HuffEncode(huff_[target].get(), OpValue(op));
    } else {
      ORVFilePutBits(file, OpBitValue(op), OpBitCount(op));
    }
  }
}

}  // namespace vexenc
