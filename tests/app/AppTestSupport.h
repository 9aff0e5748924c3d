#pragma once

// Fixtures of the app/ tests: the process-wide settings that commands change are put back
// after every test, and a window on a fake port with helpers that read like the user's steps.

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/About.h"
#include "app/Main.h"
#include "engine/Settings.h"
#include "tests/app/FakePort.h"

namespace Main {

class TAppTest : public testing::Test {
 protected:
  void TearDown() override { About::AboutBox.reset(); }

  // Puts back the reader settings that commands change (the data-set loader's delimiter, the
  // Calculate command's MinNumOfCasesCorrect).
  Factors::TReaderSettingsGuard Settings;

  // The bytes of a fixture file of tests/app/data.
  static std::string Fixture(const std::string& Name) {
    std::ifstream In(std::string(QV_APP_TEST_DATA) + "/" + Name, std::ios::binary);
    EXPECT_TRUE(In.good()) << "missing fixture " << Name;
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
  }
};

class TForm1Test : public TAppTest {
 protected:
  // Runs a command as the window does: an error ends it and its message is shown.
  bool Run(const std::function<void()>& Command) { return RunCommand(P.Messages, Command); }

  // Puts a file into the fake file system and opens it through the Open dialog.
  bool Open(const std::string& Name, const std::string& Bytes) {
    P.Files.Bytes[Name] = Bytes;
    P.Dialogs.Answers.push_back(Name);
    return Run([&] { Form.acOpenExecute(); });
  }

  TFakePort P;
  TForm1 Form{P.Port};
};

}  // namespace Main
