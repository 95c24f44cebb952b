#pragma once
// A Ruffle bundle handed to Orvix like a movie: a file named *.ruf, a zip
// archive, a folder holding ruffle-bundle.toml, or that file itself. Such a
// thing is opened and checked whole at once; what is hostile or broken is
// refused with a message naming it and the reason.
#include <optional>
#include <string>

#include "app/OpenTarget.h"

// Whether the thing at `path` is meant as a bundle (by its name, or a zip
// file's signature; a folder by its ruffle-bundle.toml).
bool LooksLikeBundle(const std::string& path);

// The bundle at `path`, opened, or its refusal naming `given`; nothing when
// `path` is not meant as a bundle.
std::optional<OpenTarget> JudgeBundle(const std::string& given, const std::string& path);
