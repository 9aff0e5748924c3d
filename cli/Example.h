#pragma once

// The window's built-in example: the learning text its memo holds at start (21 lines, empty
// lines included) and the question of its question line. quorvine-cli calc uses them when no
// file is given. Plain data, nothing of the engine.

#include <array>
#include <string_view>

namespace Cli {

inline constexpr std::array<std::string_view, 21> ExampleLines = {"2; plus; 1; 3",
                                                                  "4; plus; 5; 9",
                                                                  "7; plus; 4; 11",
                                                                  "",
                                                                  "2; minus; 1; 1",
                                                                  "7; minus; 5; 2",
                                                                  "4; minus; 3; 1",
                                                                  "",
                                                                  "1; square; ; 1",
                                                                  "2; square; ; 4",
                                                                  "5; square; ; 25",
                                                                  "",
                                                                  "1; and; 1; 1",
                                                                  "1; and; 0; 0",
                                                                  "0; and; 1; 0",
                                                                  "0; and; 0; 0",
                                                                  "",
                                                                  "1; xor; 1; 0",
                                                                  "1; xor; 0; 1",
                                                                  "0; xor; 1; 1",
                                                                  "0; xor; 0; 0"};

inline constexpr std::string_view ExampleQuestion = "2; plus; 2; ?";

}  // namespace Cli
