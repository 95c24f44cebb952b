#pragma once
// `orvix --export-collection FILE` and `orvix --import-collection FILE`.
// When Orvix runs on this data root, the running program does the work (it
// reads the player's saves as they are now, and its side list shows what
// was imported at once); otherwise this process does it alone, holding the
// data root as a running program would. Either way the starter prints what
// was done and ends with 0, or 1 when the file was refused or could not be
// written (nothing changed then).
#include <gio/gio.h>

#include <map>
#include <string>

#include "app/CommandLine.h"

// The whole of a start whose command line asks for a collection.
int RunCollectionCommand(const CommandLine& commandLine, const char* programName);

// A later start's request, in the running program: true when `cl` is one;
// its answer goes to its starter now (`status`) or once the work is done.
bool TakeCollectionRequest(GApplicationCommandLine* cl, int& status);

// What a command says and how it ends.
struct CollectionOutcome {
  int status = 0;
  std::string out, err;
  bool changedLists = false;
};
// Does `action` with `file` (an absolute path) on the data root `dataRoot`.
CollectionOutcome DoCollection(CommandLine::Action action, const std::string& file, const std::string& dataRoot,
                               const std::map<std::string, std::string>& saves);
