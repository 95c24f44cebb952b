#pragma once
// The ways in beside the command line and drops: an address asked for over
// the tab row (Ctrl+L), a file chosen in GTK's file chooser (Ctrl+O), and
// the start page's address field and "open a file" button. What they give
// is opened exactly as the command line opens it, refusals and all.
#include <gtkmm/entry.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/revealer.h>

#include <memory>
#include <string>

#include "platform/PageMessage.h"

class TMainForm;
class TWebBrowser;
class TWebPageEx;

class TOpenPrompts {
 public:
  explicit TOpenPrompts(TMainForm& form);
  ~TOpenPrompts();
  TOpenPrompts(const TOpenPrompts&) = delete;
  TOpenPrompts& operator=(const TOpenPrompts&) = delete;

  // Shows the address entry over the tab row, empty and with the focus:
  // Enter opens what it holds in a new tab, Esc leaves.
  void AskAddress();
  void CloseAddress();
  bool AddressShown() const { return revealer_.get_reveal_child(); }
  // Opens the file chooser for Flash movies and Ruffle bundles.
  void ChooseFile();
  // The start page in the home tab `home` reaches the program through its
  // helper: the field's address and the button's file chooser.
  void ConnectStartPage(TWebPageEx& home);
  // Opens what the user typed, as the command line would (a relative path
  // from the home folder); nothing for white space alone.
  void OpenTyped(const std::string& typed);

  Gtk::Entry address;

 private:
  void StartPageMessage(const TWebBrowser& from, const PageMessage& message);
  void Chosen(int response);

  TMainForm& form_;
  Gtk::Revealer revealer_;
  std::unique_ptr<Gtk::FileChooserDialog> chooser_;
  std::string lastFolder_;
  sigc::connection placed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
