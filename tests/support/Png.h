#pragma once
// A PNG image of one colour, for tests that need an image file.
#include <string>

#include "tests/support/SwfMovie.h"

std::string MakePng(Rgb colour, int width, int height);
