#pragma once

// Shared by the learning and answering tests: an engine that opens its learning steps to the
// tests, the window's example matrix, and a fixture that restores the process-wide settings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Quor.h"
#include "engine/Settings.h"

namespace Factors {

// TQuor with its learning and answering steps reachable from tests.
class TQuorProbe : public TQuor {
 public:
  using TQuor::AddDefaultRule;
  using TQuor::CalculateKoefs;
  using TQuor::CheckErrors;
  using TQuor::CheckRule;
  using TQuor::CollectValues;
  using TQuor::CreateAnswerRule;
  using TQuor::CreateClusters;
  using TQuor::DeleteUnusedRules;
  using TQuor::ExtendRule;
  using TQuor::FindRule;
  using TQuor::GetAnswer;
  using TQuor::HaveCommonLine;
  using TQuor::IsRuleTried;
  using TQuor::MatchRules;
  using TQuor::SearchRules;
};

// The learning text of the window at start: 17 example lines and four empty ones.
inline const std::vector<std::string>& WindowExample() {
  static const std::vector<std::string> Lines = {"2; plus; 1; 3",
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
  return Lines;
}

inline const char* const ChessMask =
    "M: Piece <c>; x1[x] <n>; y1[y] <n>; x2[x]<n>; y2[y]<n>; Valid<b>";

// Restores the settings that learning tests change; the Calculate command's
// MinNumOfCasesCorrect of 1 is the starting point of every test.
class TQuorTestBase : public testing::Test {
 protected:
  void SetUp() override { MinNumOfCasesCorrect = 1; }

  TReaderSettingsGuard Settings;

  // Clear, mask, learning lines and Learn, as the Calculate command does.
  void Learn(const std::vector<std::string>& Lines, const std::string& Mask = "") {
    Quor.Clear();
    Quor.ProcessMask(Mask);
    Quor.SetValuesFromStringList(Lines);
    Quor.Learn();
  }

  // Reads the lines without learning.
  void Read(const std::vector<std::string>& Lines, const std::string& Mask = "") {
    Quor.Clear();
    Quor.ProcessMask(Mask);
    Quor.SetValuesFromStringList(Lines);
  }

  std::vector<std::int32_t> Held(int Index) { return Quor.InitialData().Get(Index)->Elements(); }

  TQuorProbe Quor;
};

}  // namespace Factors
