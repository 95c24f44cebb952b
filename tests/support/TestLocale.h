#pragma once
// The locale every test runs under, whatever the desktop's: the program's
// own texts (Chinese), in UTF-8. A test of another language sets it for the
// program it starts (see tests/e2e/english_road_test.cpp).
//
// For the test mains, first of all: the copies they run from inherit it.
void FixTestLocale();
