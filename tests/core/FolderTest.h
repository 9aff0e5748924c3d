#pragma once

// A test with a folder of its own under the system's temporary folder (named after the test and
// the process), made afresh before each test and removed after it.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Main {

class TFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* Test = testing::UnitTest::GetInstance()->current_test_info();
    FDir = std::filesystem::temp_directory_path() /
           ("qv-" + std::string(Test->test_suite_name()) + "-" + std::to_string(::getpid()) + "-" +
            Test->name());
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }

  // The path of Name in the folder.
  std::string Path(const std::string& Name) const { return (FDir / Name).string(); }
  // The bytes of a file as they are.
  static std::string Read(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
  }

  std::filesystem::path FDir;
};

}  // namespace Main
