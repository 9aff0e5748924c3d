#pragma once

// The memo of the rule search: the states whose subtree a search thread has searched to its
// end, so that a state met again is skipped. Each search thread has one of its own.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace Factors {

// States whose subtree has been searched to its end, each with the lowest start record (tag)
// during whose search that happened. A state is kept in full beside its 64-bit hash and found
// only when both agree, so a hash collision can never pass for a searched state. When the
// memory runs out a shard starts afresh: a forgotten state is searched again, which only costs
// time.
class TSearchMemo {
 public:
  // Records: of the index, for the size of the filter.
  TSearchMemo(size_t Budget, int Records)
      : FShards(std::make_unique<TShard[]>(ShardCount)),
        FShardBudget(std::max<size_t>(Budget / ShardCount, 4096)),
        FBloomBits(std::clamp<std::uint64_t>(std::bit_ceil(std::uint64_t(Records) * 256),
                                             std::uint64_t{1} << 12, std::uint64_t{1} << 22)),
        FBloom(FBloomBits / 64, 0) {}

  // False when no state of this hash was ever stored: one bit per hash in a filter small
  // enough for the cache, in front of the table. A set bit says only "maybe", and the full
  // state decides; bits are never cleared, which only costs a look into the table.
  bool MayHold(std::uint64_t Hash) const {
    const std::uint64_t Bit = (Hash >> 20) & (FBloomBits - 1);
    return (FBloom[Bit / 64] >> (Bit % 64)) & 1;
  }

  // Asks for the filter's word of Hash ahead of MayHold.
  void Prefetch(std::uint64_t Hash) const {
    __builtin_prefetch(&FBloom[((Hash >> 20) & (FBloomBits - 1)) / 64]);
  }

  // True when Key was stored with a tag not above Tag.
  bool Seen(std::uint64_t Hash, const std::vector<std::int32_t>& Key, int Tag) {
    TShard& S = FShards[Hash >> (64 - ShardBits)];
    const TSlot* Slot = Find(S, Hash, Key);
    return Slot != nullptr && Slot->Offset != Empty && Slot->Tag <= Tag;
  }

  void Store(std::uint64_t Hash, const std::vector<std::int32_t>& Key, int Tag) {
    TShard& S = FShards[Hash >> (64 - ShardBits)];
    if (S.Slots.empty()) S.Slots.assign(64, TSlot{});
    TSlot* Slot = Find(S, Hash, Key);
    if (Slot->Offset != Empty) {
      Slot->Tag = std::min(Slot->Tag, Tag);
      return;
    }
    const size_t Need = (Key.size() + 1) * sizeof(std::int32_t);
    const bool Grow = (S.Count + 1) * 2 > S.Slots.size();
    const size_t SlotBytes = S.Slots.size() * sizeof(TSlot) * (Grow ? 2 : 1);
    if (SlotBytes + S.Arena.size() * sizeof(std::int32_t) + Need > FShardBudget) {
      S.Slots.assign(64, TSlot{});
      S.Arena.clear();
      S.Count = 0;
      ++S.Restarts;
    } else if (Grow) {
      Rehash(S);
    }
    if (++FStored * 8 > FBloomBits && FBloomBits < MaxBloomBits) GrowBloom();
    const std::uint64_t Bit = (Hash >> 20) & (FBloomBits - 1);
    FBloom[Bit / 64] |= std::uint64_t{1} << (Bit % 64);
    Slot = Find(S, Hash, Key);
    Slot->Hash = Hash;
    Slot->Offset = static_cast<std::uint32_t>(S.Arena.size());
    Slot->Tag = Tag;
    S.Arena.push_back(static_cast<std::int32_t>(Key.size()));
    S.Arena.insert(S.Arena.end(), Key.begin(), Key.end());
    ++S.Count;
    S.Peak = std::max(S.Peak, S.Slots.size() * sizeof(TSlot) + S.Arena.capacity() * 4);
  }

  size_t PeakBytes() const {
    size_t Sum = 0;
    for (int I = 0; I < ShardCount; ++I) Sum += FShards[I].Peak;
    return Sum;
  }

 private:
  // The filter grows with the states stored, to one bit in eight set at most, up to 4 MB.
  static constexpr std::uint64_t MaxBloomBits = std::uint64_t{1} << 25;
  void GrowBloom() {
    FBloomBits *= 2;
    FBloom.assign(FBloomBits / 64, 0);
    for (int I = 0; I < ShardCount; ++I)
      for (const TSlot& Slot : FShards[I].Slots) {
        if (Slot.Offset == Empty) continue;
        const std::uint64_t Bit = (Slot.Hash >> 20) & (FBloomBits - 1);
        FBloom[Bit / 64] |= std::uint64_t{1} << (Bit % 64);
      }
  }

  static constexpr int ShardBits = 6;
  static constexpr int ShardCount = 1 << ShardBits;
  static constexpr std::uint32_t Empty = UINT32_MAX;

  struct TSlot {
    std::uint64_t Hash = 0;
    std::uint32_t Offset = Empty;
    std::int32_t Tag = 0;
  };
  struct TShard {
    std::vector<TSlot> Slots;
    std::vector<std::int32_t> Arena;  // per state: its length, then the state
    size_t Count = 0;
    size_t Peak = 0;
    int Restarts = 0;
  };

  // The slot holding Key, or the empty slot where it would go.
  static TSlot* Find(TShard& S, std::uint64_t Hash, const std::vector<std::int32_t>& Key) {
    if (S.Slots.empty()) return nullptr;
    const size_t Mask = S.Slots.size() - 1;
    for (size_t I = Hash & Mask;; I = (I + 1) & Mask) {
      TSlot& Slot = S.Slots[I];
      if (Slot.Offset == Empty) return &Slot;
      if (Slot.Hash == Hash && Same(S, Slot.Offset, Key)) return &Slot;
    }
  }
  static bool Same(const TShard& S, std::uint32_t Offset, const std::vector<std::int32_t>& Key) {
    if (S.Arena[Offset] != static_cast<std::int32_t>(Key.size())) return false;
    return std::equal(Key.begin(), Key.end(), S.Arena.begin() + Offset + 1);
  }
  static void Rehash(TShard& S) {
    std::vector<TSlot> Old = std::move(S.Slots);
    S.Slots.assign(Old.size() * 2, TSlot{});
    const size_t Mask = S.Slots.size() - 1;
    for (const TSlot& Slot : Old) {
      if (Slot.Offset == Empty) continue;
      size_t I = Slot.Hash & Mask;
      while (S.Slots[I].Offset != Empty) I = (I + 1) & Mask;
      S.Slots[I] = Slot;
    }
  }

  std::unique_ptr<TShard[]> FShards;
  size_t FShardBudget;
  std::uint64_t FBloomBits;
  std::vector<std::uint64_t> FBloom;
  std::uint64_t FStored = 0;  // states stored, forgotten ones included
};

}  // namespace Factors
