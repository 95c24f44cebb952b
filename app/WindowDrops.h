#pragma once
// Files and links dropped on the main window from other programs (a file
// manager, a web browser) open as they would from the command line, over
// whichever part of the window they are dropped. Drags from inside the
// program mean nothing, as before.
class TMainForm;

void InstallWindowDrops(TMainForm& form);
