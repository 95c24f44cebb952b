#pragma once
// A temporary folder (TMPDIR, with a space in its path) and a ComSpec of the
// test's own for the DOS dump program's runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/U_RomSAPI.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

class RomDumpFixture : public ::testing::Test {
 protected:
  RomDumpFixture();

  // ComSpec := a /bin/sh script that records its arguments (one a line, in
  // argsLog), exits with 3 unless they are "/C <program> > <output>", and
  // then runs `body` with $2 the program and $4 the output.
  void UseInterpreter(const std::string& body);
  // What is left in the temporary folder, by name.
  std::vector<std::string> Leftovers() const;
  std::vector<std::string> LoggedArgs() const;

  TempDir root;
  std::filesystem::path temp;     // TMPDIR
  std::filesystem::path argsLog;  // written by the interpreter
  std::unique_ptr<RomImage> image = std::make_unique<RomImage>();
  std::optional<ScopedEnv> tmpEnv, comSpecEnv;
};
