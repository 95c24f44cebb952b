#pragma once
// The program's command line, `orvix [ADDRESS | FILE.swf | FILE.ruf]…` or
// `orvix --export-collection FILE` / `--import-collection FILE`, read as GNU
// programs read theirs: --help and --version print and end the program, an
// option's argument follows it or its "=", an unknown option is a usage
// error, "--" ends the options.
#include <string>
#include <vector>

struct CommandLine {
  enum class Action { Run, Help, Version, UsageError, ExportCollection, ImportCollection };
  Action action = Action::Run;
  // What to open, in the order given.
  std::vector<std::string> operands;
  // The collection's file, for ExportCollection and ImportCollection.
  std::string collectionFile;
  // The usage error, for Action::UsageError.
  std::string error;
};

// `args` are the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help prints.
std::string UsageText();
// What --version prints, for the program version `version`.
std::string VersionText(const std::string& version);
