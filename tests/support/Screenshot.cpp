/*
 * Runs ImageMagick to save the screen or one window as a PNG and to read a pixel back. Shot names
 * the file after the test's label, so a repeated label replaces the earlier picture.
 */
#include "tests/support/Screenshot.h"

#include <filesystem>
#include <regex>

#include "tests/support/Process.h"

namespace fs = std::filesystem;

namespace {
std::string Shot(const std::string& name, const std::string& window) {
  fs::path dir = fs::path(ORVIX_BINARY_DIR) / "test-artifacts";
  fs::create_directories(dir);
  std::string path = (dir / (name + ".png")).string();
  Run({"import", "-window", window, path});
  return path;
}
}  // namespace

std::string Screenshot(const std::string& name) { return Shot(name, "root"); }

std::string WindowScreenshot(const std::string& name, unsigned long window) {
  return Shot(name, std::to_string(window));
}

// Depth 8 gives two hex digits per channel, which the pattern relies on; without a match the
// result is empty.
std::string PixelAt(const std::string& png, int x, int y) {
  auto r = Run({"convert", png, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8",
                "txt:-"});
  std::smatch m;
  std::regex re("#([0-9A-Fa-f]{6})");
  return std::regex_search(r.out, m, re) ? "#" + m[1].str() : "";
}
