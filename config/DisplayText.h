#pragma once
// Texts from outside (file names, addresses, titles) in a form that GTK,
// Pango and D-Bus take: always valid UTF-8. The bytes themselves stay what
// opens a file or is sent; only what is shown or handed on as text changes.
#include <string>
#include <string_view>

// A file name or path as the desktop shows it (g_filename_display_name):
// in the file names' encoding (G_FILENAME_ENCODING, UTF-8 by default), what
// is not valid becomes U+FFFD.
std::string DisplayFileName(const std::string& name);

// `text` with every byte that is no part of valid UTF-8 replaced by U+FFFD.
std::string DisplayText(std::string_view text);

// An address with every byte that is no part of valid UTF-8 percent-encoded,
// as a browser sends such a byte: the same address on the wire, valid text
// everywhere else. Valid characters, ASCII and other, stay as they are.
std::string AddressText(std::string_view address);
