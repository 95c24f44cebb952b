/*
 * Declares the program's run, from parsing the command line to shutdown.
 */
#pragma once

int RunProgram(int argc, char** argv);
