#pragma once
#include <string>

// Starts the user's default web browser (the handler of the http scheme) as
// its desktop entry says, with `address` as one argument, or with none for an
// empty address. No shell is involved. Returns false when no browser could be
// started.
bool OpenInDefaultBrowser(const std::string& address);
