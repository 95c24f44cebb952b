#pragma once
// The "ANSI measure": where a rule counts bytes of the old code-page form,
// ASCII counts 1 and every other character 2; cuts never split a character.
#include <cstddef>
#include <string>
#include <string_view>

std::size_t AnsiLength(std::string_view utf8);
// The longest prefix whose ANSI length is at most maxBytes.
std::string AnsiCut(std::string_view utf8, std::size_t maxBytes);
// The longest prefix of at most maxUnits UTF-16 code units; a surrogate pair
// is never split.
std::string Utf16Cut(std::string_view utf8, std::size_t maxUnits);
