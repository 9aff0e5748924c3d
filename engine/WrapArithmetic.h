#pragma once

// The engine's integer arithmetic for derived values (koefs): 32 bits with wrap-around, as
// learning computes them and as the rule texts recompute them.

#include <cmath>
#include <cstdint>

namespace Factors {

inline std::int32_t WrapSub(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}
inline std::int32_t WrapAdd(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}
inline std::int32_t WrapMul(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(A) * static_cast<std::uint32_t>(B));
}
// |INT_MIN| stays INT_MIN, as a 32-bit absolute value does.
inline std::int32_t WrapAbs(std::int32_t A) {
  const std::uint32_t U = static_cast<std::uint32_t>(A);
  return static_cast<std::int32_t>(A < 0 ? 0u - U : U);
}
// Floating-point quotient rounded to the nearest integer, halves to the even neighbour; a
// result outside 32 bits keeps its low 32 bits. REQUIRES: B is not 0.
inline std::int32_t RoundedQuotient(std::int32_t A, std::int32_t B) {
  const double Q = std::nearbyint(static_cast<double>(A) / static_cast<double>(B));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(Q)));
}

}  // namespace Factors
