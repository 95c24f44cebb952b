#pragma once
// Opening in the main window what the user hands the program from the
// desktop: the arguments of a start (this one's or a later start's, which
// hands them over) and the files and links dropped on the window. A web
// address opens in a new active tab; a movie file plays in a player tab of
// its own; anything else is refused with a message naming it, on the
// starter's standard error and in a message box.
#include <functional>
#include <string>
#include <vector>

#include "app/OpenTarget.h"

class TMainForm;

// Judges each of `given` (as typed in the folder `cwd`) and settles what
// one start opens; `printErr` gets every refusal as a line at once.
StartOutcome JudgeGiven(const std::vector<std::string>& given, const std::string& cwd,
                        const std::function<void(const std::string&)>& printErr);
// Opens the accepted targets in order and tells the refusals in one message
// box. Returns the number opened.
int OpenJudged(TMainForm& form, const StartOutcome& outcome);
// Both, one after the other.
int OpenGiven(TMainForm& form, const std::vector<std::string>& given, const std::string& cwd,
              const std::function<void(const std::string&)>& printErr);

// Opens one target that has been judged acceptable.
void OpenTargetInTab(TMainForm& form, const OpenTarget& target);

// Shows each message in a message box of its own over the main window, one
// after the other, once the current event has been handled.
void TellRefusals(const std::vector<std::string>& messages);
