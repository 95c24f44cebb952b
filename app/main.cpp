/*
 * Hands control to RunProgram, whose result becomes the process's exit status.
 */
#include "app/ProgramEntry.h"

int main() { return RunProgram(); }
