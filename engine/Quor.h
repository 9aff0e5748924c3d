#pragma once

// TQuor, the rule-learning engine. The window owns one and drives it: Clear, ProcessMask,
// SetValuesFromStringList, Learn, then any number of Calculate or CalculateLine calls. The
// engine owns its lists and every line, rule, factor, cluster and value record in them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Factor.h"
#include "engine/Rules.h"
#include "engine/Values.h"

namespace Factors {

class TQuor {
 public:
  TQuor();
  TQuor(const TQuor&) = delete;
  TQuor& operator=(const TQuor&) = delete;
  virtual ~TQuor();

  // Empties the tried keys, learning lines, rules, clusters, factors and value records.
  // The important vector and the properties stay.
  void Clear();
  // Builds the factors from a mask line "M: 'name' <type> [dim]; ...". A text that does not
  // begin with "M" is ignored.
  void ProcessMask(const std::string& S);
  // Reads the learning matrix into the learning lines; repeated lines (by key) count once.
  // Returns false for an empty list. Throws EConvertError for a bad number and EDataError for
  // a line whose number of values differs from the first line's; lines read before stay.
  bool SetValuesFromStringList(const std::vector<std::string>& AStringList);
  // Reads one learning or question line; the caller owns the result.
  TLine* StringToLine(const std::string& S);
  std::string LineToStr(const TRule& ALine) const;

  TFactorType GetType() const;
  int GetSpace() const;
  bool IsLogic() const { return FProbability == 1.0; }
  bool Learned() const { return FRules.Count() > 0; }
  TFactors& Factors() { return FFactors; }
  TRules& Rules() { return FRules; }
  TClusters& Clusters() { return FClusters; }
  TInitialData& InitialData() { return FInitialData; }
  TValues& Values() { return FValues; }

  bool IsCheckErrors() const { return FIsCheckErrors; }
  void SetIsCheckErrors(bool Value) { FIsCheckErrors = Value; }
  double MaxQualityInCluster() const { return FMaxQualityInCluster; }
  void SetMaxQualityInCluster(double Value) { FMaxQualityInCluster = Value; }
  std::int32_t NormalizeCount() const { return FNormalizeCount; }
  void SetNormalizeCount(std::int32_t Value) { FNormalizeCount = Value; }
  double Probability() const { return FProbability; }
  void SetProbability(double Value) { FProbability = Value; }

 private:
  // True when the first line is a header to be skipped; may create factors from it.
  bool ProcessHeader(const std::string& S);

  TClusters FClusters;
  TInitialData FInitialData;
  TRules FRules;
  std::vector<std::int32_t> FTriedRulesHash;
  std::unique_ptr<TLine> FImportantVector;
  double FProbability = 1.0;
  bool FIsCheckErrors = false;
  double FMaxQualityInCluster = 0.0;
  TFactors FFactors;
  // Created with the engine and freed with it; nothing fills or reads it.
  std::vector<void*> FNotIntersectedList;
  std::int32_t FNormalizeCount = 7;
  bool FStopSearch = false;
  TValue* FValueCurrent = nullptr;
  TValues FValues;
};

}  // namespace Factors
