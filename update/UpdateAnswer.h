#pragma once
// The update request and the part of the server's answer the program reads.
#include <optional>
#include <string>

// "<checkURL>?var=<version>&MAC=<machineID>". The two values are
// percent-encoded: the fingerprint carries BIOS text that may hold spaces,
// "&" or "#". The check address itself is used as it is.
std::string UpdateRequestURL(const std::string& checkURL, const std::string& version,
                             const std::string& machineID);

// The answer's body as UTF-8 text, read as a browser reads it: a byte order
// mark (UTF-8, UTF-16LE, UTF-16BE) decides, else the charset of the answer's
// Content-Type; without either, or with a charset this system cannot read,
// the bytes are taken as they are. Sequences that do not decode become
// U+FFFD.
std::string AnswerText(const std::string& body, const std::string& charset);

// The text after the first "CurrentVersion=" up to the next ";" (it may be
// empty); nothing when the prefix or the ";" is missing. Case-sensitive.
std::optional<std::string> CurrentVersionOf(const std::string& body);

// Whether an answer announces a version other than `ownVersion`.
bool AnnouncesUpdate(const std::string& body, const std::string& ownVersion);
