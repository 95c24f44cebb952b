#pragma once
// The program entry: configuration first, then the windows and the main loop.
int RunProgram();
