#pragma once

// Shared by the learning and answering tests: an engine that opens its learning steps to the
// tests, the window's example matrix, and a fixture that restores the process-wide settings.

#include <fstream>
#include <stdexcept>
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

// The learning text of the window at start: 17 example lines and four empty ones. The window
// embeds the same file (data/example.tdf) when it is built; the engine's tests read it, since
// they link the engine alone.
inline const std::vector<std::string>& WindowExample() {
  static const std::vector<std::string> Lines = [] {
    std::ifstream In(QV_EXAMPLE_FILE);
    if (!In) throw std::runtime_error("cannot read the window's example " QV_EXAMPLE_FILE);
    std::vector<std::string> Read;
    for (std::string Line; std::getline(In, Line);) Read.push_back(Line);
    return Read;
  }();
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
