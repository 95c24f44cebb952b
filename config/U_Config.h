#pragma once
// The one configuration record, read from Data/Config.dat at start-up and
// read-only afterwards.
#include <stdexcept>
#include <string>

// Raised when Data/Config.dat is missing and cannot be created:
// "Unable to write to <full path>".
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TConfig {
 public:
  // Loads for the running program (its folder and its Data/).
  TConfig();
  // Loads for the program file at `programFile`: the Config.dat of its user
  // root (see DataRootsOf) and its version note.
  explicit TConfig(const std::string& programFile);

  std::string SoftName;
  std::string Version;
  std::string UpdatePath;
  std::string HomePage;
  std::string ReportURL;
  std::string CheckURL;
  std::string MachineID;

 private:
  void LoadConfig();
  std::string FProgramFile;
};

// Created by the program entry before any window; alive until the process ends.
extern TConfig* Config;

// The version note of an ELF file as four numbers joined by "."; "" for a
// file without the note, "-1" when reading it fails.
std::string GetFileVersionText(const std::string& fileName);

// The 6-byte hardware address of the network adapter chosen as
// SelectMacAddress (config/MacAddress.h) chooses, as 12 uppercase hex
// digits; "" when there is none.
std::string GetMacAddress();
