#pragma once
// What a person typed where an address or a file is asked for.
#include <string>

// What was typed as it is judged: without the white space around it, as a
// field that was pasted into often has. Empty when nothing is left.
std::string TypedTarget(const std::string& typed);
