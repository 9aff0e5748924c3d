#pragma once

// The hashes of the rule search: a 64-bit mixer, the hash of one (position, value) element
// (the hash of a state is the XOR of its elements'), and the exact key of such a pair.

#include <cstdint>

namespace Factors {

inline std::uint64_t Mix(std::uint64_t X) {
  X += 0x9E3779B97F4A7C15ull;
  X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
  X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
  return X ^ (X >> 31);
}

inline std::uint64_t PairKey(int Position, std::int32_t Value) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Position)) << 32) |
         static_cast<std::uint32_t>(Value);
}

inline std::uint64_t ElementHash(int Position, std::int32_t Value) {
  return Mix(PairKey(Position, Value));
}

}  // namespace Factors
