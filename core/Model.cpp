/*
 * Writes an engine's learned state and its settings as one line of JSON, and rebuilds an engine
 * from such text. ModelText appends the parts one by one and ends with a checksum over the
 * settings, the engine and the table. ReadModel checks format, version and checksum first, then
 * lets the Restore functions fill the engine: factors, lines, clusters, rules and, last, the
 * robust rules, each step checked against the sizes found before it. Enum values are stored as
 * words from name tables that both directions index. Damaged content ends in EModelError, and a
 * refused model leaves the engine cleared.
 */
#include "core/Model.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/System.h"
#include "engine/Factors.h"
#include "engine/Text.h"

namespace Main {

namespace {

using Json = nlohmann::ordered_json;

// In this and the following name tables a word's place is the value of its enum, so the order must
// follow the enum. The words stand in saved models: renaming or moving one changes what those
// models mean or makes them unreadable. The readers pass each table's length to IndexOfName by
// hand, so a new word needs that number raised too.
const char* const TypeNames[] = {"unknown", "numerical", "boolean", "categorical", "koef"};
const char* const OperationNames[] = {"none",   "difference", "abs_difference",
                                      "sum",    "product",    "quotient",
                                      "square", "successor",  "distance"};

const char* const RobustOperationNames[] = {"=", "<>", "<=", ">"};
const char* const TermKindNames[] = {"column", "difference", "abs_difference",
                                     "sum",    "product",    "quotient"};
const char* const FormulaKindNames[] = {"word", "constant", "term", "linear"};
const char* const RuleOrderNames[] = {"best_confidence", "first_match"};
const char* const ColumnTypeNames[] = {"numerical", "boolean", "categorical"};

// FNV-1a, one piece of text after the other.
constexpr std::uint64_t FnvStart = 14695981039346656037ull;
// H carries the state on, so hashing "a" and then "b" with the first result gives the hash of
// "ab"; ModelText relies on this. The bytes are taken as unsigned, because a negative char would
// be sign-extended and change the upper bits as well. The multiplication wraps at 64 bits, as the
// algorithm wants.
std::uint64_t Fnv(std::string_view Text, std::uint64_t H = FnvStart) {
  for (unsigned char C : Text) {
    H ^= C;
    H *= 1099511628211ull;
  }
  return H;
}

// Sixteen digits and the closing zero fill the 17 bytes. The leading zeros are kept, since
// checksums are compared as text.
std::string HexOf(std::uint64_t H) {
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx", static_cast<unsigned long long>(H));
  return Hex;
}

// The JSON text of Value as the model holds it: compact, in UTF-8; text that is no UTF-8 throws.
std::string Text(const Json& Value) {
  return Value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

// FNV-1a over the content: a model changed by hand no longer matches its checksum.
std::string Checksum(const Json& Settings, const Json& Engine, const Json& Table) {
  // Reading hashes the parsed parts written out again, not the bytes of the file. That works
  // because ordered_json keeps the keys in the file's order and Text always writes the same
  // compact form. Blanks added between values therefore do not matter, while a changed value or a
  // changed order of keys inside a part does.
  return HexOf(Fnv(Text(Json{{"settings", Settings}, {"engine", Engine}, {"table", Table}})));
}

std::string Char(char16_t C) { return Factors::ToUtf8(std::u16string(1, C)); }

Json SettingsJson(const TModelSettings& S) {
  Json J{{"delimiter", Char(S.Delimiter)},
         {"missing_char", Char(S.MissingChar)},
         {"min_num_of_cases_correct", S.MinNumOfCasesCorrect},
         {"probability", S.Probability},
         {"normalize_count", S.NormalizeCount},
         {"max_quality_in_cluster", S.MaxQualityInCluster},
         {"normalize", S.Normalize},
         {"check_errors", S.CheckErrors},
         {"search_stopped", S.SearchStopped},
         {"merged_lines", S.MergedLines},
         {"learn_mode", std::string(LearnModeName(S.LearnMode))},
         {"work_budget", S.WorkBudget},
         {"max_rules", S.MaxRules},
         {"max_conditions", S.MaxConditions}};
  // Settings that ReadSettings did not know are written back, so loading and saving a model keeps
  // them. A known key wins over one of the same name in Extra.
  for (const auto& Item : S.Extra.items())
    if (!J.contains(Item.key())) J[Item.key()] = Item.value();
  return J;
}

// The robust rules in their own words: the schema they were learned on, the rules with their
// terms, formulas and figures, and the figures of the pass that learned them; null after exact
// learning. Numbers are kept exactly (JSON doubles read back as written).
Json TermJson(const Robust::TTerm& T) {
  // A Kind beyond the last one is written as the first word, so the table is not read past its
  // end. The other enums in these functions are guarded the same way.
  return Json{
      {"kind", TermKindNames[T.Kind <= Robust::tkQuotient ? T.Kind : 0]}, {"a", T.A}, {"b", T.B}};
}

Json FormulaJson(const Robust::TFormula& F) {
  Json Parts = Json::array();
  for (const Robust::TLinearPart& P : F.Parts)
    Parts.push_back(Json{{"term", TermJson(P.Term)}, {"factor", P.Factor}});
  return Json{{"kind", FormulaKindNames[F.Kind <= Robust::fkLinear ? F.Kind : 0]},
              {"value", F.Value},
              {"intercept", F.Intercept},
              {"parts", std::move(Parts)}};
}

Json ColumnInfoJson(const Robust::TColumnInfo& C) {
  return Json{{"name", C.Name},
              {"kind", C.IsWord() ? "word" : "number"},
              {"digits", C.Digits},
              {"words", C.Words}};
}

// Null stands for "no robust rules". Learned itself is not written: RestoreRobust sets it whenever
// there is an object to read.
Json RobustJson(const Robust::TRuleSet& Robust) {
  if (!Robust.Learned) return nullptr;
  Json Columns = Json::array();
  for (const Robust::TColumnInfo& C : Robust.Schema.Columns) Columns.push_back(ColumnInfoJson(C));
  Json Rules = Json::array();
  for (const Robust::TRule& R : Robust.Rules) {
    Json Conditions = Json::array();
    for (const Robust::TCondition& C : R.Conditions)
      Conditions.push_back(
          Json{{"term", TermJson(C.Term)},
               {"op", RobustOperationNames[C.Operation <= Robust::opAbove ? C.Operation : 0]},
               {"value", C.Value},
               {"column", C.Column}});
    Rules.push_back(Json{{"conditions", std::move(Conditions)},
                         {"answer", FormulaJson(R.Answer)},
                         {"covered", R.Covered},
                         {"correct", R.Correct},
                         {"confidence", R.Confidence}});
  }
  return Json{{"columns", std::move(Columns)},
              {"answer_column", ColumnInfoJson(Robust.Schema.Answer)},
              {"rules", std::move(Rules)},
              {"order", RuleOrderNames[Robust.Order <= Robust::roFirstMatch ? Robust.Order : 0]},
              {"fallback", FormulaJson(Robust.Fallback)},
              {"fallback_confidence", Robust.FallbackConfidence},
              {"numeric_answer", Robust.NumericAnswer},
              {"work", Robust.Work},
              {"budget", Robust.Budget},
              {"budget_spent", Robust.BudgetSpent},
              {"stopped", Robust.Stopped}};
}

// The key is stored beside the rule, and RestoreRules hands it to the engine without computing it
// again.
Json RuleJson(const Factors::TRule& R) {
  return Json{{"elements", R.Elements()},
              {"rank", R.Rank()},
              {"full", R.NumOfCasesFull()},
              {"correct", R.NumOfCasesCorrect()},
              {"same_answer_column", R.SameAnswerColumn()},
              {"is_default", R.IsDefault()},
              {"reversed", R.Reversed()},
              {"quality_in_cluster", R.QualityInCluster()},
              {"key", Factors::RuleHash(R)}};
}

Json FactorsJson(const Factors::TFactors& Factors) {
  Json JsonFactors = Json::array();
  for (const Factors::TFactor* F : Factors.Items()) {
    // The order of "words" is part of the model: RestoreFactors gives each word its place in this
    // list as its index. "values" and "cut_points" belong together and go back in one call.
    Json J{{"type", TypeNames[F->FactorType() <= Factors::ftKoef ? F->FactorType() : 0]},
           {"name", F->Name()},
           {"dimension", F->Dimension()},
           {"words", F->ClusterStrings()},
           {"values", F->Values()},
           {"cut_points", F->ValuesVertexes()}};
    // Only derived positions have a formula, so "koef" is absent from the other factors, and
    // reading asks for it only where the type is "koef".
    if (F->FactorType() == Factors::ftKoef)
      J["koef"] =
          Json{{"operation",
                OperationNames[F->KoefOperation() <= Factors::koDistance ? F->KoefOperation() : 0]},
               {"columns", F->KoefColumns()}};
    JsonFactors.push_back(std::move(J));
  }
  return JsonFactors;
}

// What a model's writing has done so far, for its TModelWriteCheck: the learning lines and the
// rules, in the order they are written.
class TWriteSteps {
 public:
  // Keeps a reference to the check, which therefore has to outlive this object; in ModelText it is
  // the caller's argument.
  TWriteSteps(const TModelWriteCheck& Stop, std::size_t Total) : FStop(Stop), FTotal(Total) {}
  void Check() const {
    // An empty check means that writing cannot be stopped. A stop leaves by exception, so the
    // half-built text is dropped and no caller sees it.
    if (FStop && FStop(FDone, FTotal)) throw EModelStopped();
  }
  void Step() {
    // Counted before the check, so that the last item reports as many done as there are in total.
    ++FDone;
    Check();
  }

 private:
  const TModelWriteCheck& FStop;
  std::size_t FTotal;
  std::size_t FDone = 0;
};

// Appends the text of the list, one item after the other: a stopped search may leave hundreds of
// thousands of rules, whose JSON objects would take twenty times the memory of their text.
template <class TItems, class TItemJson>
void AppendList(std::string& Out, const TItems& Items, TItemJson ItemJson, TWriteSteps& Steps) {
  Out += '[';
  bool First = true;
  for (const auto* Item : Items) {
    if (!First) Out += ',';
    First = false;
    Out += Text(ItemJson(*Item));
    Steps.Step();
  }
  Out += ']';
}

// The engine's object, as its JSON text: what Text(...) of the object with these keys writes.
void AppendEngine(std::string& Out, const Factors::TQuor& Quor, TWriteSteps& Steps) {
  // Text written by hand here must match the compact JSON form byte for byte. One blank after a
  // colon would still parse, but ReadModel hashes the object written out anew, without the blank,
  // and would refuse the model as changed.
  const Factors::TFactors& Factors = Quor.Factors();
  Json Clusters = Json::array();
  auto& MutableQuor = const_cast<Factors::TQuor&>(Quor);  // Clusters() has no const form
  for (int I = 0; I < MutableQuor.Clusters().Count(); ++I) {
    const Factors::TCluster* C = MutableQuor.Clusters().Get(I);
    Clusters.push_back(Json{{"value", C->Value()}, {"cases", C->NumOfCases()}});
  }
  Out += "{\"koefs\":" + Text(Factors.KoefsNumber());
  Out += ",\"factors\":" + Text(FactorsJson(Factors));
  Out += ",\"clusters\":" + Text(Clusters);
  Out += ",\"lines\":";
  AppendList(
      Out, Quor.InitialData().Items(),
      [](const Factors::TRule& Line) { return Json(Line.Elements()); }, Steps);
  // The keys of the lines are those of the lines as read, before normalisation: stored as
  // they are, so that lines that normalisation made equal stay apart.
  Out += ",\"line_keys\":" + Text(Quor.InitialData().HashList());
  Out += ",\"rules\":";
  // Lines and rules are the two lists that count as steps; the total given to TWriteSteps is the
  // sum of their sizes, so another list passed through AppendList must be added to it.
  AppendList(Out, Quor.Rules().Items(), RuleJson, Steps);
  Out += ",\"important_vector\":" + Text(Quor.ImportantVector().Elements());
  Out += ",\"robust\":" + Text(RobustJson(Quor.Robust()));
  Out += ",\"robust_on_table_values\":" + Text(Quor.RobustOnOwnData()) + "}";
}

// The table without its lines: what reading questions and showing answers in its units needs.
Json TableJson(const TModelSettings& S) {
  if (!S.Table) return nullptr;
  const Import::TTable& T = *S.Table;
  Json Columns = Json::array();
  for (const Import::TColumn& C : T.Columns)
    Columns.push_back(Json{{"name", C.Name},
                           {"type", ColumnTypeNames[C.Type <= Import::ctCategorical ? C.Type : 0]},
                           {"decimals", C.Decimals},
                           {"rounded", C.Rounded}});
  // "rows" comes from the settings and not from the table, because the table's lines are not
  // stored; ReadModel puts it back into TableRows.
  return Json{{"format", Import::FormatName(T.Format)},
              {"columns", std::move(Columns)},
              {"mask", T.Mask},
              {"delimiter", std::string(1, T.Delimiter)},
              {"decimal_comma", T.DecimalComma},
              {"rows", S.TableRows}};
}

// Marked as not returning, so that a function such as IntegerOf can end in a refusal without a
// return value.
[[noreturn]] void Refuse(const std::string& Why) { throw EModelError(Why); }

// Where names the part for the message, as in: rule 3 has no "rank". The result refers into
// Object, which must live as long as it is used.
const Json& Field(const Json& Object, const char* Key, const std::string& Where) {
  if (!Object.is_object() || !Object.contains(Key))
    Refuse("the model is damaged: " + Where + " has no \"" + Key + "\"");
  return Object.at(Key);
}

// A value of the model as it shows in a message: its JSON text, cut to a readable length.
std::string Shown(const Json& Value) {
  // Text that is not valid UTF-8 is replaced here instead of throwing, since this only builds a
  // message and a second error would hide the first.
  std::string Text = Value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (Text.size() > 40) Text = Text.substr(0, 40) + "\u2026";
  return Text;
}

// An integer field of the model: a JSON integer within T's range. A number with a fraction or
// an exponent, a Boolean, or an integer beyond the range would be converted silently (truncated,
// wrapped, or worse), so any of them makes the model damaged; What names the field.
template <typename T>
T IntegerOf(const Json& Value, const std::string& What) {
  using TLimits = std::numeric_limits<T>;
  // The parser stores integers without a minus sign as unsigned, and the library counts those as
  // integers too, so the unsigned case must come first. For a 32-bit field 2147483647 passes,
  // while 2147483648 fails the comparison and falls through to the refusal. 3.0 and true enter
  // neither branch and end there as well.
  if (Value.is_number_unsigned()) {
    if (Value.get<std::uint64_t>() <= static_cast<std::uint64_t>(TLimits::max()))
      return static_cast<T>(Value.get<std::uint64_t>());
  } else if (Value.is_number_integer()) {
    const std::int64_t I = Value.get<std::int64_t>();
    if (I >= static_cast<std::int64_t>(TLimits::min()) &&
        I <= static_cast<std::int64_t>(TLimits::max()))
      return static_cast<T>(I);
  }
  Refuse("the model is damaged: " + What + " must be an integer from " +
         std::to_string(TLimits::min()) + " to " + std::to_string(TLimits::max()) + ", not " +
         Shown(Value));
}

// A list of integer fields, each checked as IntegerOf does.
template <typename T>
std::vector<T> IntegersOf(const Json& Value, const std::string& What) {
  if (!Value.is_array()) Refuse("the model is damaged: " + What + " is not a list of integers");
  std::vector<T> Result;
  Result.reserve(Value.size());
  for (size_t I = 0; I < Value.size(); ++I)
    Result.push_back(IntegerOf<T>(Value[I], "value " + std::to_string(I + 1) + " of " + What));
  return Result;
}

// Tells Get which lists need a range check for each number. Lists of strings or Booleans do not
// count, and go the way of the other types.
template <typename T>
struct TIsIntegerList : std::false_type {};
template <typename T>
struct TIsIntegerList<std::vector<T>>
    : std::bool_constant<std::is_integral_v<T> && !std::is_same_v<T, bool>> {};

// The type asked for picks the check at compile time: integers and lists of integers go through
// IntegerOf, floating-point fields accept any JSON number, and the rest (strings, Booleans, lists
// of strings) is left to the library's own type check.
template <typename T>
T Get(const Json& Object, const char* Key, const std::string& Where) {
  const Json& Value = Field(Object, Key, Where);
  const std::string What = "\"" + std::string(Key) + "\" of " + Where;
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    return IntegerOf<T>(Value, What);
  } else if constexpr (TIsIntegerList<T>::value) {
    return IntegersOf<typename T::value_type>(Value, What);
  } else if constexpr (std::is_floating_point_v<T>) {
    // A Boolean would pass for 0 or 1.
    if (!Value.is_number()) Refuse("the model is damaged: " + What + " is not a number");
    return Value.get<T>();
  } else {
    try {
      // The library throws when the kind of value does not fit; turned into a refusal, the message
      // names the field and the caller has one exception type to expect.
      return Value.get<T>();
    } catch (const nlohmann::json::exception&) {
      Refuse("the model is damaged: " + What + " has the wrong kind of value");
    }
  }
}

// Counts UTF-16 units, so ";" passes, while an empty text and a character that takes a surrogate
// pair are refused.
char16_t OneChar(const Json& Settings, const char* Key) {
  const std::u16string Text = Factors::ToUtf16(Get<std::string>(Settings, Key, "the settings"));
  if (Text.size() != 1)
    Refuse("the model is damaged: \"" + std::string(Key) + "\" must be one character");
  return Text[0];
}

// Count has to equal the length of the table, because the pointer no longer carries it. The result
// serves as the enum value; callers must refuse -1 before they cast it.
int IndexOfName(const char* const* Names, int Count, const std::string& Name) {
  for (int I = 0; I < Count; ++I)
    if (Name == Names[I]) return I;
  return -1;
}

TModelSettings ReadSettings(const Json& J) {
  if (!J.is_object()) Refuse("the model is damaged: its settings are not an object");
  TModelSettings S;
  S.Delimiter = OneChar(J, "delimiter");
  S.MissingChar = OneChar(J, "missing_char");
  S.MinNumOfCasesCorrect = Get<std::int32_t>(J, "min_num_of_cases_correct", "the settings");
  S.Probability = Get<double>(J, "probability", "the settings");
  S.NormalizeCount = Get<std::int32_t>(J, "normalize_count", "the settings");
  S.MaxQualityInCluster = Get<double>(J, "max_quality_in_cluster", "the settings");
  S.Normalize = Get<bool>(J, "normalize", "the settings");
  S.CheckErrors = Get<bool>(J, "check_errors", "the settings");
  S.SearchStopped = Get<bool>(J, "search_stopped", "the settings");
  S.MergedLines = Get<int>(J, "merged_lines", "the settings");
  const std::optional<Factors::TLearnMode> Mode =
      LearnModeOf(Get<std::string>(J, "learn_mode", "the settings"));
  if (!Mode) Refuse("the model is damaged: its learning mode is unknown");
  S.LearnMode = *Mode;
  S.WorkBudget = Get<std::int64_t>(J, "work_budget", "the settings");
  S.MaxRules = Get<int>(J, "max_rules", "the settings");
  S.MaxConditions = Get<int>(J, "max_conditions", "the settings");
  // Zero is allowed, since it has a meaning of its own: a budget scaled to the table, or no limit.
  // Only values below zero are refused.
  if (S.WorkBudget < 0 || S.MaxRules < 0 || S.MaxConditions < 0)
    Refuse("the model is damaged: a limit of robust learning is negative");
  // A key is known when SettingsJson writes it for default settings, so there is no second list of
  // names to maintain. Unknown keys go to Extra, from which SettingsJson writes them again.
  for (const auto& Item : J.items())
    if (!SettingsJson(TModelSettings{}).contains(Item.key())) S.Extra[Item.key()] = Item.value();
  return S;
}

Robust::TTerm ReadTerm(const Json& J, const std::string& Where) {
  Robust::TTerm T;
  const int Kind = IndexOfName(TermKindNames, 6, Get<std::string>(J, "kind", Where));
  if (Kind < 0) Refuse("the model is damaged: " + Where + " has an unknown term");
  T.Kind = static_cast<Robust::TTermKind>(Kind);
  T.A = Get<int>(J, "a", Where);
  T.B = Get<int>(J, "b", Where);
  return T;
}

// All the fields are read whatever the kind, because FormulaJson writes them all; a formula
// lacking one that its kind does not use is still refused.
Robust::TFormula ReadFormula(const Json& J, const std::string& Where) {
  Robust::TFormula F;
  const int Kind = IndexOfName(FormulaKindNames, 4, Get<std::string>(J, "kind", Where));
  if (Kind < 0) Refuse("the model is damaged: " + Where + " has an unknown answer");
  F.Kind = static_cast<Robust::TFormulaKind>(Kind);
  F.Value = Get<double>(J, "value", Where);
  F.Intercept = Get<double>(J, "intercept", Where);
  const Json& Parts = Field(J, "parts", Where);
  if (!Parts.is_array()) Refuse("the model is damaged: " + Where + " has no list of parts");
  for (const Json& P : Parts)
    F.Parts.push_back({ReadTerm(Field(P, "term", Where), Where), Get<double>(P, "factor", Where)});
  return F;
}

Robust::TColumnInfo ReadColumnInfo(const Json& J, const std::string& Where) {
  Robust::TColumnInfo C;
  C.Name = Get<std::string>(J, "name", Where);
  const std::string Kind = Get<std::string>(J, "kind", Where);
  if (Kind != "word" && Kind != "number")
    Refuse("the model is damaged: " + Where + " is neither words nor numbers");
  C.Kind = Kind == "word" ? Robust::ckWord : Robust::ckNumber;
  C.Digits = Get<int>(J, "digits", Where);
  C.Words = Get<std::vector<std::string>>(J, "words", Where);
  return C;
}

// Conditions and their terms are reported under the name of the whole rule, so a message says
// which rule is damaged but not which condition.
Robust::TRule ReadRobustRule(const Json& J, const std::string& Where) {
  Robust::TRule R;
  const Json& Conditions = Field(J, "conditions", Where);
  if (!Conditions.is_array()) Refuse("the model is damaged: " + Where + " has no conditions list");
  for (const Json& JC : Conditions) {
    Robust::TCondition C;
    C.Term = ReadTerm(Field(JC, "term", Where), Where);
    const int Operation = IndexOfName(RobustOperationNames, 4, Get<std::string>(JC, "op", Where));
    if (Operation < 0) Refuse("the model is damaged: " + Where + " has an unknown test");
    C.Operation = static_cast<Robust::TOperation>(Operation);
    C.Value = Get<double>(JC, "value", Where);
    C.Column = Get<int>(JC, "column", Where);
    R.Conditions.push_back(C);
  }
  R.Answer = ReadFormula(Field(J, "answer", Where), Where);
  R.Covered = Get<double>(J, "covered", Where);
  R.Correct = Get<double>(J, "correct", Where);
  R.Confidence = Get<double>(J, "confidence", Where);
  return R;
}

// OnTableValues: the rules were learned from a table's own values, not from learning lines.
void RestoreRobust(const Json& J, Factors::TQuor& Quor, bool OnTableValues) {
  // The set is built apart from the engine and handed over only when it is complete, so a refusal
  // on the way leaves no half-read robust rules there.
  const std::string Where = "the robust rules";
  Robust::TRuleSet Set;
  const Json& Columns = Field(J, "columns", Where);
  const Json& Rules = Field(J, "rules", Where);
  if (!Columns.is_array() || !Rules.is_array())
    Refuse("the model is damaged: the robust rules are not a list");
  for (size_t I = 0; I < Columns.size(); ++I)
    Set.Schema.Columns.push_back(
        ReadColumnInfo(Columns[I], "robust column " + std::to_string(I + 1)));
  Set.Schema.Answer = ReadColumnInfo(Field(J, "answer_column", Where), "the robust answer column");
  for (size_t I = 0; I < Rules.size(); ++I)
    Set.Rules.push_back(ReadRobustRule(Rules[I], "robust rule " + std::to_string(I + 1)));
  const int Order = IndexOfName(RuleOrderNames, 2, Get<std::string>(J, "order", Where));
  if (Order < 0) Refuse("the model is damaged: the robust rules have an unknown order");
  Set.Order = static_cast<Robust::TRuleOrder>(Order);
  Set.Fallback = ReadFormula(Field(J, "fallback", Where), Where);
  Set.FallbackConfidence = Get<double>(J, "fallback_confidence", Where);
  Set.NumericAnswer = Get<bool>(J, "numeric_answer", Where);
  Set.Work = Get<std::int64_t>(J, "work", Where);
  Set.Budget = Get<std::int64_t>(J, "budget", Where);
  Set.BudgetSpent = Get<bool>(J, "budget_spent", Where);
  Set.Stopped = Get<bool>(J, "stopped", Where);
  // Set by hand, since the model has no such field. LearnedMode looks at it to choose the robust
  // way of showing and answering.
  Set.Learned = true;
  // The fields were read one at a time; this asks the finished set whether they fit together. It
  // must come after the last field is filled in, and an empty text means that nothing was found.
  const std::string Problem = Set.Problem();
  if (!Problem.empty()) Refuse("the model is damaged: robust " + Problem);
  // The engine may reject rules that do not go with the learning lines it holds, so these must be
  // restored first. Its error is turned into EModelError, as for other damage.
  try {
    if (OnTableValues)
      Quor.AssignRobustOnOwnData(std::move(Set));
    else
      Quor.AssignRobust(std::move(Set));
  } catch (const Factors::EDataError&) {
    Refuse("the model is damaged: the robust rules do not fit its learning lines");
  }
}

// The formula of a derived position, computed from columns below Columns - 1 (the answer is the
// last column).
void RestoreKoef(const Json& JF, const std::string& Where, int Columns, Factors::TFactor& F) {
  const Json& Koef = Field(JF, "koef", Where);
  const int Operation = IndexOfName(OperationNames, 9, Get<std::string>(Koef, "operation", Where));
  const auto Sources = Get<std::vector<int>>(Koef, "columns", Where);
  // Square and successor work on one column, distance on four, the others on two: "difference"
  // with three columns is refused.
  const size_t Needed = Operation == Factors::koSquare || Operation == Factors::koSuccessor ? 1
                        : Operation == Factors::koDistance                                  ? 4
                                                                                            : 2;
  // Catches both -1 for an unknown word and 0 for "none", which a derived position cannot have.
  if (Operation <= 0 || Sources.size() != Needed)
    Refuse("the model is damaged: " + Where + " has no valid formula");
  // With 5 columns the answer is column 4, so the sources may be 0 to 3.
  for (int C : Sources)
    if (C < 0 || C >= Columns - 1)
      Refuse("the model is damaged: " + Where + " is computed from a column that is missing");
  F.SetKoef(static_cast<Factors::TKoefOperation>(Operation), Sources);
}

// The factors: K derived positions first, then the columns. Returns K.
int RestoreFactors(const Json& J, Factors::TQuor& Quor) {
  const int K = Get<int>(J, "koefs", "the engine");
  const Json& JsonFactors = Field(J, "factors", "the engine");
  if (!JsonFactors.is_array()) Refuse("the model is damaged: \"factors\" is not a list");
  const int FactorCount = static_cast<int>(JsonFactors.size());
  // Checked before the subtraction below, so that the number of columns cannot become negative.
  if (K < 0 || K > FactorCount)
    Refuse("the model is damaged: " + std::to_string(K) + " derived positions but " +
           std::to_string(FactorCount) + " factors");
  const int Columns = FactorCount - K;
  for (int I = 0; I < FactorCount; ++I) {
    const Json& JF = JsonFactors[I];
    const std::string Where = "factor " + std::to_string(I + 1);
    const int Type = IndexOfName(TypeNames, 5, Get<std::string>(JF, "type", Where));
    if (Type < 0) Refuse("the model is damaged: " + Where + " has an unknown type");
    // The type and the place must agree: with K = 2 the first two factors have to be derived
    // positions and no later one may be. Elements are addressed by position, so this order matters
    // to the lines and rules as well.
    if ((Type == Factors::ftKoef) != (I < K))
      Refuse("the model is damaged: " + Where + " is " + (I < K ? "not " : "") +
             "a derived position where one " + (I < K ? "stands" : "cannot stand"));
    Factors::TFactor* F = Quor.Factors().AddFactor();
    F->SetFactorType(static_cast<Factors::TFactorType>(Type));
    F->SetName(Get<std::string>(JF, "name", Where));
    F->SetDimension(Get<std::string>(JF, "dimension", Where));
    const auto Words = Get<std::vector<std::string>>(JF, "words", Where);
    // Asking for the index is also what enters the words into the factor, so the loop must run in
    // list order. For "a", "b", "a" the third call gives 0 instead of 2, which shows the repeated
    // word.
    for (size_t W = 0; W < Words.size(); ++W)
      if (F->GetCategoryIndex(Words[W]) != static_cast<int>(W))
        Refuse("the model is damaged: " + Where + " lists the word \"" + Words[W] + "\" twice");
    F->SetNormalization(Get<std::vector<std::int32_t>>(JF, "values", Where),
                        Get<std::vector<std::int32_t>>(JF, "cut_points", Where));
    if (Type == Factors::ftKoef) RestoreKoef(JF, Where, Columns, *F);
  }
  return K;
}

// Reads the elements of lines and rules: every one is as long as the first one read (derived
// positions, columns, answer).
class TElementReader {
 public:
  std::vector<std::int32_t> operator()(const Json& Value, const std::string& Where) {
    std::vector<std::int32_t> E = IntegersOf<std::int32_t>(Value, Where);
    // -1 means that nothing was read yet. The first list sets the length for all that follow, so
    // RestoreEngine must pass the same reader to the lines and to the rules. An empty list is
    // refused even when it is the first.
    if (FSpace < 0) FSpace = static_cast<int>(E.size());
    if (E.empty() || static_cast<int>(E.size()) != FSpace)
      Refuse("the model is damaged: " + Where + " has " + std::to_string(E.size()) +
             " values, not " + std::to_string(FSpace));
    return E;
  }
  // The length of the first one read; -1 before.
  int Space() const { return FSpace; }

 private:
  int FSpace = -1;
};

void RestoreLines(const Json& J, Factors::TQuor& Quor, TElementReader& Elements) {
  const Json& Lines = Field(J, "lines", "the engine");
  const auto LineKeys = Get<std::vector<std::int32_t>>(J, "line_keys", "the engine");
  // Lines and keys are matched by index, so their numbers must be equal before the loop reads a
  // key for each line.
  if (!Lines.is_array() || LineKeys.size() != Lines.size())
    Refuse("the model is damaged: \"lines\" and \"line_keys\" do not fit together");
  for (size_t I = 0; I < Lines.size(); ++I) {
    // Owned here until the elements are read, since a refusal in between would otherwise leak the
    // line; release then hands it to the engine together with its stored key.
    auto Line = std::make_unique<Factors::TLine>();
    for (std::int32_t E : Elements(Lines[I], "learning line " + std::to_string(I + 1)))
      Line->Add(E);
    Quor.InitialData().AddWithKey(Line.release(), LineKeys[I]);
  }
}

void RestoreClusters(const Json& J, Factors::TQuor& Quor) {
  const Json& Clusters = Field(J, "clusters", "the engine");
  if (!Clusters.is_array()) Refuse("the model is damaged: \"clusters\" is not a list");
  for (size_t I = 0; I < Clusters.size(); ++I) {
    const std::string Where = "cluster " + std::to_string(I + 1);
    // The cluster is in the engine before its fields are read. A refusal leaves it there half
    // filled, and ReadModel then clears the engine.
    Factors::TCluster* C = Quor.Clusters().AddCluster();
    C->SetValue(Get<std::int32_t>(Clusters[I], "value", Where));
    C->SetNumOfCases(Get<int>(Clusters[I], "cases", Where));
  }
}

void RestoreRules(const Json& J, Factors::TQuor& Quor, TElementReader& Elements) {
  const Json& Rules = Field(J, "rules", "the engine");
  if (!Rules.is_array()) Refuse("the model is damaged: \"rules\" is not a list");
  for (size_t I = 0; I < Rules.size(); ++I) {
    const Json& JR = Rules[I];
    const std::string Where = "rule " + std::to_string(I + 1);
    auto Rule = std::make_unique<Factors::TRule>();
    for (std::int32_t E : Elements(Field(JR, "elements", Where), Where)) Rule->Add(E);
    Rule->SetRank(Get<int>(JR, "rank", Where));
    Rule->SetNumOfCasesFull(Get<int>(JR, "full", Where));
    Rule->SetNumOfCasesCorrect(Get<int>(JR, "correct", Where));
    const int SameColumn = Get<int>(JR, "same_answer_column", Where);
    // The column matters only when the last element is the marker for an answer copied from a
    // column. With 6 elements 0 to 4 are valid, as the last place is the answer itself. In other
    // rules the number is kept as it was read.
    if (Rule->Last() == Factors::cSameAsColumn &&
        (SameColumn < 0 || SameColumn >= Elements.Space() - 1))
      Refuse("the model is damaged: " + Where + " takes its answer from no column");
    Rule->SetSameAnswerColumn(SameColumn);
    Rule->SetIsDefault(Get<bool>(JR, "is_default", Where));
    Rule->SetReversed(Get<bool>(JR, "reversed", Where));
    Rule->SetQualityInCluster(Get<double>(JR, "quality_in_cluster", Where));
    // Read before the rule is released: a refusal after that would leave the rule without an
    // owner.
    const std::int32_t Key = Get<std::int32_t>(JR, "key", Where);
    Quor.Rules().AddWithKey(Rule.release(), Key);
  }
}

void RestoreEngine(const Json& J, Factors::TQuor& Quor) {
  // The order counts. The factors give K, which both the factor list and the rule list must know;
  // the lines come before the rules, so that a rule of another length is reported against them;
  // the robust rules come last, because the engine may compare them with the learning lines.
  const int K = RestoreFactors(J, Quor);
  Quor.Factors().SetKoefsNumber(K);
  Quor.Rules().SetKoefsNumber(K);

  TElementReader Elements;
  RestoreLines(J, Quor, Elements);
  RestoreClusters(J, Quor);
  RestoreRules(J, Quor, Elements);

  const auto Important = Get<std::vector<std::int32_t>>(J, "important_vector", "the engine");
  // Rules learned from a table's own values come without learning lines: the factors say the
  // width.
  const int Width = Elements.Space() >= 0 ? Elements.Space() : Quor.Factors().Count();
  // An empty vector is accepted, as an engine may have none. Otherwise it needs one value for each
  // element: with 2 derived positions and 5 columns, 7.
  if (!Important.empty() && static_cast<int>(Important.size()) != Width)
    Refuse("the model is damaged: the important vector does not fit the factors");
  Quor.SetImportantVector(Important);

  const Json& Robust = Field(J, "robust", "the engine");
  const bool OnTableValues = Get<bool>(J, "robust_on_table_values", "the engine");
  // For null the robust set stays as Clear left it, and the model answers with its exact rules.
  if (!Robust.is_null()) RestoreRobust(Robust, Quor, OnTableValues);
}

Import::TTable ReadTable(const Json& J) {
  if (!J.is_object()) Refuse("the model is damaged: its table is not an object");
  Import::TTable T;
  const auto Format = Import::ParseFormat(Get<std::string>(J, "format", "the table"));
  // A known format name is not enough: the format must also have a reader, which is what makes it
  // a table format here.
  if (!Format || Import::FormatEntryOf(*Format).Read == nullptr)
    Refuse("the model is damaged: its table is neither CSV nor ARFF");
  T.Format = *Format;
  const Json& Columns = Field(J, "columns", "the table");
  if (!Columns.is_array() || Columns.empty())
    Refuse("the model is damaged: its table has no columns");
  for (size_t I = 0; I < Columns.size(); ++I) {
    const std::string Where = "table column " + std::to_string(I + 1);
    Import::TColumn C;
    C.Name = Get<std::string>(Columns[I], "name", Where);
    const int Type = IndexOfName(ColumnTypeNames, 3, Get<std::string>(Columns[I], "type", Where));
    if (Type < 0) Refuse("the model is damaged: " + Where + " has an unknown type");
    C.Type = static_cast<Import::TColumnType>(Type);
    C.Decimals = Get<int>(Columns[I], "decimals", Where);
    if (C.Decimals < 0 || C.Decimals > Import::MaxDecimals)
      Refuse("the model is damaged: " + Where + " has " + std::to_string(C.Decimals) + " decimals");
    C.Rounded = Get<bool>(Columns[I], "rounded", Where);
    T.Columns.push_back(std::move(C));
  }
  T.Mask = Get<std::string>(J, "mask", "the table");
  const std::string Delimiter = Get<std::string>(J, "delimiter", "the table");
  // Counted in bytes, because the table keeps its delimiter as a single char; a character that
  // takes several bytes in UTF-8 is refused.
  if (Delimiter.size() != 1)
    Refuse("the model is damaged: the table's delimiter is not one character");
  T.Delimiter = Delimiter[0];
  T.DecimalComma = Get<bool>(J, "decimal_comma", "the table");
  return T;
}

}  // namespace

std::string ModelText(const Factors::TQuor& Quor, const TModelSettings& Settings,
                      const std::string& ProgramVersion, const TModelWriteCheck& Stop) {
  TWriteSteps Steps(Stop, Quor.InitialData().Items().size() + Quor.Rules().Items().size());
  // Asks once with nothing done, so that a stop requested beforehand ends the work before any text
  // is built.
  Steps.Check();
  // Written as it is built, the engine's rules one by one; the checksum is that of the text of
  // {"settings": ..., "engine": ..., "table": ...}, the part of the model between its braces.
  std::string Out = "{\"format\":" + Text(ModelFormatName) +
                    ",\"format_version\":" + Text(ModelFormatVersion) +
                    ",\"program_version\":" + Text(ProgramVersion) + ",";
  // The three keys before this point describe the format and the program and are not part of the
  // checksum.
  const std::size_t ContentBegins = Out.size();
  Out += "\"settings\":" + Text(SettingsJson(Settings)) + ",\"engine\":";
  AppendEngine(Out, Quor, Steps);
  Out += ",\"table\":" + Text(TableJson(Settings));
  // The calls work from the inside out: the opening brace, the content without a copy, the closing
  // brace. The sum must be taken before the checksum's own key is appended, or it would cover text
  // that Checksum does not see at reading.
  const std::uint64_t Sum = Fnv("}", Fnv(std::string_view(Out).substr(ContentBegins), Fnv("{")));
  Out += ",\"checksum\":\"" + HexOf(Sum) + "\"}\n";
  // A last chance to stop after the robust rules and the table, which are not counted as steps.
  Steps.Check();
  return Out;
}

TModelSettings ReadModel(const std::string& Text, Factors::TQuor& Quor) {
  // The engine loses what it held even when the text is refused later, so a caller who wants to
  // keep its learning should read into another engine.
  Quor.Clear();
  Json Model;
  try {
    Model = Json::parse(Text);
  } catch (const nlohmann::json::parse_error& E) {
    Refuse("not a model file, or a damaged one: " + std::string(E.what()));
  }
  // The key is looked for before it is read, because the index operator of a changeable object
  // would insert an absent key.
  if (!Model.is_object() || !Model.contains("format") || Model["format"] != ModelFormatName)
    Refuse("not a Quorvine model (no \"format\": \"" + std::string(ModelFormatName) + "\")");
  const Json& Version = Field(Model, "format_version", "the model");
  // Tested before the checksum, so that a model of another format version is reported as such and
  // not as changed. A version written as 1.0 is no JSON integer and is refused too.
  if (!Version.is_number_integer() || Version.get<long long>() != ModelFormatVersion)
    Refuse("the model has format version " + Version.dump() + "; this program reads version " +
           std::to_string(ModelFormatVersion) + " (save the model again with this program)");
  const Json& Settings = Field(Model, "settings", "the model");
  const Json& Engine = Field(Model, "engine", "the model");
  const Json& Table = Field(Model, "table", "the model");
  // Compared before any setting, table or rule is interpreted, so a model edited by hand is
  // reported as changed rather than by the first field that looks wrong.
  if (Get<std::string>(Model, "checksum", "the model") != Checksum(Settings, Engine, Table))
    Refuse("the model was changed after it was saved: its checksum does not match its content");

  TModelSettings Result = ReadSettings(Settings);
  if (!Table.is_null()) {
    Result.Table = ReadTable(Table);
    Result.TableRows = Get<int>(Table, "rows", "the table");
  }
  // Catches anything, not only EModelError, since factors, lines and rules enter the engine as
  // they are read and an error halfway would leave a part of them. The same exception then goes on
  // to the caller.
  try {
    RestoreEngine(Engine, Quor);
  } catch (...) {
    Quor.Clear();
    throw;
  }
  // Derived positions are no columns of the table: 7 factors of which 2 are derived leave 5, and
  // the table must have exactly 5 columns.
  const int Columns = Quor.Factors().Count() - Quor.Factors().KoefsNumber();
  if (Result.Table && static_cast<int>(Result.Table->Columns.size()) != Columns) {
    Quor.Clear();
    Refuse("the model is damaged: its table has " + std::to_string(Result.Table->Columns.size()) +
           " columns and its learning lines " + std::to_string(Columns));
  }
  // Applies only the engine's part. The delimiter and the other reader settings stay in the
  // result, for the caller to put in force.
  Result.ApplyToEngine(Quor);
  // The rules of a table's model read in its units; other models in their own.
  Quor.SetTableUnits(Result.Table ? Result.Table->RuleUnits()
                                  : std::vector<Factors::TColumnUnits>());
  return Result;
}

std::string BuiltVersionText() {
  const TFileVersion V = BuiltVersion();
  return std::to_string(V.Major) + "." + std::to_string(V.Minor) + "." + std::to_string(V.Release) +
         "." + std::to_string(V.Build);
}

std::string VersionText(const std::string& Program) {
  return Program + " " + BuiltVersionText() + " (model format " +
         std::to_string(ModelFormatVersion) + ")";
}

// The text is UTF-8 already, and Ansi makes the bytes go out as they are, without a byte-order
// mark.
void SaveModel(IFiles& Files, const std::string& FileName, const std::string& Text) {
  TTextFile File;
  File.Encoding = TEncoding::Ansi;
  // Closing line feeds are taken off because the file object adds its own line break after the
  // last line; otherwise the file would end with an empty line. The checksum covers only the
  // content between the braces, so the different ending does not disturb it.
  std::size_t Length = Text.size();
  while (Length > 0 && Text[Length - 1] == '\n') --Length;
  File.Lines.emplace_back(Text, 0, Length);
  File.EndsWithLineBreak = true;
  Files.SaveToFile(FileName, File);
}

}  // namespace Main
