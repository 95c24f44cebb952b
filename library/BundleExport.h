#pragma once
// 导出…, the side list's second command for a downloaded game: writes the
// game as a Ruffle bundle (.ruf) where the user chooses, with the saves the
// player keeps now (TGameLibrary::menu_exportClick, here). The kept game is
// only read.
#include <string>
#include <vector>

#include "bundle/BundleWriter.h"

// What the user is told once the bundle `target` of `title` is written: where
// it is, and what of the game it does not hold and why (the first few).
std::string ExportedText(const std::string& title, const std::string& target, const BundlePlan& plan);

// The name the file chooser proposes: the title with what cannot be in a file
// name made "_", and ".ruf".
std::string ProposedBundleName(const std::string& title);
