#pragma once

// The question of the Calculate Kernel command as the kernel engine takes it: an array of
// integers, one per row cell of the learned matrix.

#include <cstdint>
#include <string>
#include <vector>

namespace Main {

// The values of a question line, as the Calculate Kernel command splits it: the texts before each
// kernel delimiter ";", untrimmed. The text after the last ";", the answer position, is none.
std::vector<std::string> KernelQuestionValues(const std::string& Text);

// One value of a question: "?" (blanks around it allowed) gives -9998, anything else the standard
// string-to-integer conversion of the untrimmed text. Throws Kernel::EConvertError.
std::int32_t ReadKernelValue(const std::string& Value);

// Reads a question line into Space integers, all 0 at first. Value k (counted from 0) is the
// text before the k-th kernel delimiter ";": "?" (blanks around it allowed) gives -9998,
// anything else the standard string-to-integer conversion of the untrimmed text. The text after
// the last ";", the answer position, is never read, and its entry stays 0. Values beyond Space
// entries are read but not stored. Throws Kernel::EConvertError ("' x' is not a valid integer
// value").
std::vector<std::int32_t> ReadKernelQuestion(const std::string& Text, int Space);

}  // namespace Main
