#pragma once
// Reading the 64 KiB BIOS ROM area (physical F0000h..FFFFFh).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t RomImageSize = 65536;
// Byte i holds physical address F0000h + i.
using RomImage = std::array<std::uint8_t, RomImageSize>;

enum RomDumpMethod : int {
  rmAuto = 0,            // the method of this system, with its fallback
  rmDosProgram = 1,      // run the DOS dump program and read its output
  rmDirect = 2,          // copy the linear addresses (not available here)
  rmPhysicalMemory = 3,  // map /dev/mem
};

// Timeout value that waits for the DOS dump program without limit.
constexpr std::uint32_t RomWaitForever = 0xFFFFFFFF;

// Error values of this module's last error (the calling thread's own).
constexpr int RomErrorFileNotFound = 2;
constexpr int RomErrorAccessDenied = 5;
constexpr int RomErrorNotEnoughMemory = 8;
constexpr int RomErrorGenFailure = 31;
constexpr int RomErrorInvalidParameter = 87;
constexpr int RomErrorCallNotImplemented = 120;
constexpr int RomErrorBusy = 170;

// Fills `Image` by `Method`; `Timeout` is how many milliseconds to wait for
// the DOS dump program. True when the image was filled. Some failures also
// set the last error (GetRomLastError).
bool DumpBiosRom(RomImage& Image, RomDumpMethod Method, std::uint32_t Timeout);
bool DumpDirect(RomImage& Image);
bool DumpViaPhysicalMemory(RomImage& Image, std::uint32_t Timeout);
// DumpViaPhysicalMemory on the memory device at `DevicePath`.
bool DumpViaMemoryDevice(RomImage& Image, std::uint32_t Timeout, const std::string& DevicePath);
// On false the image is left zero-filled.
bool DumpViaDosProgram(RomImage& Image, std::uint32_t Timeout);

int GetRomLastError();
void SetRomLastError(int error);

// The DOS dump program written as RomDump.com: it writes the F000h segment,
// 65,536 bytes, to its standard output.
extern const std::array<std::uint8_t, 46> RomDumpProgram;
