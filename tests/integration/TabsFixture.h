#pragma once
// Tests of game tabs: the engine as the program sets it up (Ruffle from the
// program folder's Data/), and a shown window holding a tab control.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "config/ProgramPaths.h"
#include "platform/WebEngine.h"
#include "tabs/O_WebPageControlEx.h"

class TabsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitWebEngine(Folders(DataPath("Flash/"))); }
  // The program's own folders, the downloaded movies taken from `flash`.
  static OrvixSchemeFolders Folders(const std::string& flash) {
    return {DataPath(""), DataPath("ruffle/"), DataPath("Flash/swf.htm"), flash};
  }
  TabsTest() {
    window.set_default_size(800, 600);
    window.add(tabs);
    window.show_all();
  }

  Gtk::Window window;
  TWebPageControlEx tabs;
};
