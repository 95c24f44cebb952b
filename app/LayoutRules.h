#pragma once
// Where the main window puts things, as plain arithmetic.

struct LayoutRect {
  int x, y, width, height;
};

// A side browser sits 2 pixels outside its panel on every side; the panel
// clips its frame away.
inline LayoutRect SideBrowserRect(int panelWidth, int panelHeight) {
  return {-2, -2, panelWidth + 4, panelHeight + 4};
}

// The fold button centred in the fold bar (integer division toward zero).
inline int SplitButtonTop(int barHeight, int buttonHeight) { return (barHeight - buttonHeight) / 2; }

// Status bar items keep their distance to the edge they are anchored to; the
// design places them on a bar 958 pixels wide.
constexpr int kStatusDesignWidth = 958;
inline int AnchoredLeft(int designLeft, bool anchoredRight, int barWidth) {
  return anchoredRight ? barWidth - (kStatusDesignWidth - designLeft) : designLeft;
}
