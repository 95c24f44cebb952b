/*
 * Collects what the user wants opened from an address entry over the tab row, a file dialog and
 * the start page's messages, and hands it to OpenGiven with refusals printed on standard error.
 * Text from the entry or the page goes through OpenTyped, which trims it and takes relative paths
 * from the home folder; the dialog's answer goes through Chosen as full paths. The entry sits in
 * the main window's overlay as long as this object lives, whereas a dialog is built when asked for
 * and dropped after its answer.
 */
#include "app/OpenPrompts.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/filefilter.h>

#include <algorithm>
#include <cstdio>

#include "app/DesktopOpen.h"
#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "app/TypedAddress.h"
#include "config/Translation.h"
#include "platform/GuardedCallback.h"
#include "platform/PageMessage.h"
#include "platform/PageScripts.h"
#include "platform/StartPage.h"

namespace {
void PrintRefusal(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Case does not matter in a file's extension.
Glib::RefPtr<Gtk::FileFilter> MovieFilter() {
  auto f = Gtk::FileFilter::create();
  f->set_name(Tr("Flash 游戏（*.swf、*.ruf）"));
  f->add_pattern("*.[sS][wW][fF]");
  f->add_pattern("*.[rR][uU][fF]");
  return f;
}
}  // namespace

TOpenPrompts::TOpenPrompts(TMainForm& form) : form_(form) {
  address.set_placeholder_text(Tr("网页地址或 Flash 游戏文件，按 Enter 打开"));
  address.set_activates_default(false);
  address.get_style_context()->add_class("orvix-address");
  address.signal_activate().connect([this] {
    const std::string typed = address.get_text();
    CloseAddress();
    OpenTyped(typed);
  });
  // Connected ahead of the entry's own key handling (the false argument), so Esc ends here and
  // other keys go on to the entry.
  address.signal_key_press_event().connect(
      [this](GdkEventKey* e) {
        if (e->keyval != GDK_KEY_Escape) return false;
        CloseAddress();
        return true;
      },
      false);
  // CloseAddress may itself move the focus and so bring this handler in again; the entry no longer
  // counts as shown by then, and nothing happens twice.
  address.signal_focus_out_event().connect([this](GdkEventFocus*) {
    // Clicked away: it was not wanted.
    if (AddressShown()) CloseAddress();
    return false;
  });
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer_.set_transition_duration(120);
  revealer_.add(address);
  revealer_.set_halign(Gtk::ALIGN_FILL);
  revealer_.set_valign(Gtk::ALIGN_START);
  // Over the tab row: the tab control's place, as wide as it is, wherever
  // the window's layout puts it.
  if (form_.pager_games)
    placed_ = form_.pager_games->signal_size_allocate().connect([this](Gtk::Allocation&) {
      int x = 0, y = 0;
      if (!form_.pager_games->translate_coordinates(form_.pnl_overlay, 0, 0, x, y)) return;
      // The margins are the gaps to the overlay's edges: with the overlay 1000 wide and the tab
      // control 780 wide at x 200, the right one is 20. GTK takes no negative margin, hence the
      // floor of 0.
      const int right = form_.pnl_overlay.get_allocated_width() - x - form_.pager_games->get_allocated_width();
      revealer_.set_margin_left(std::max(0, x));
      revealer_.set_margin_top(std::max(0, y));
      revealer_.set_margin_right(std::max(0, right));
    });
  form_.pnl_overlay.add_overlay(revealer_);
  revealer_.show_all();
}

TOpenPrompts::~TOpenPrompts() {
  *alive_ = false;
  // The connection does not end with this object by itself, and its handler uses the object's
  // members.
  placed_.disconnect();
  if (auto* parent = revealer_.get_parent()) parent->remove(revealer_);
}

void TOpenPrompts::AskAddress() {
  address.set_text("");
  revealer_.set_reveal_child(true);
  address.grab_focus();
}

void TOpenPrompts::CloseAddress() {
  if (!AddressShown()) return;
  // Read before hiding. If the focus had already left through a click elsewhere, it stays where
  // the user put it.
  const bool focused = address.has_focus();
  revealer_.set_reveal_child(false);
  // The keys go back to the page.
  TWebPageEx* active = form_.pager_games ? form_.pager_games->ActivePage() : nullptr;
  if (focused && active && active->Browser) gtk_widget_grab_focus(active->Browser->Widget());
}

void TOpenPrompts::OpenTyped(const std::string& typed) {
  const std::string given = TypedTarget(typed);
  if (given.empty()) return;
  const char* home = g_get_home_dir();
  OpenGiven(form_, {given}, home ? home : "/", PrintRefusal);
}

void TOpenPrompts::ChooseFile() {
  // One dialog at a time: asking again raises the open one. Chosen empties chooser_, so a later
  // request builds a fresh one.
  if (chooser_) {
    chooser_->present();
    return;
  }
  chooser_ = std::make_unique<Gtk::FileChooserDialog>(form_, Tr("打开 Flash 游戏"), Gtk::FILE_CHOOSER_ACTION_OPEN);
  chooser_->add_button(Tr("取消"), Gtk::RESPONSE_CANCEL);
  chooser_->add_button(Tr("打开"), Gtk::RESPONSE_ACCEPT);
  chooser_->set_default_response(Gtk::RESPONSE_ACCEPT);
  chooser_->set_modal(true);
  chooser_->set_local_only(true);
  chooser_->add_filter(MovieFilter());
  auto all = Gtk::FileFilter::create();
  all->set_name(Tr("所有文件"));
  all->add_pattern("*");
  chooser_->add_filter(all);
  const char* home = g_get_home_dir();
  chooser_->set_current_folder(!lastFolder_.empty() ? lastFolder_ : std::string(home ? home : "/"));
  chooser_->signal_response().connect([this](int response) { Guarded([&] { Chosen(response); }); });
  chooser_->show();
}

// Names and folder are taken while the dialog still exists; a response other than accept leaves
// the list empty and the remembered folder unchanged. release() empties chooser_ at once, though
// the dialog is deleted later, from the idle loop.
void TOpenPrompts::Chosen(int response) {
  std::vector<std::string> files;
  if (response == Gtk::RESPONSE_ACCEPT) {
    files = chooser_->get_filenames();
    lastFolder_ = chooser_->get_current_folder();
  }
  chooser_->hide();
  // Not from inside the dialog's own handler.
  Glib::signal_idle().connect_once([dialog = chooser_.release()] { delete dialog; });
  // What the chooser names are full paths of this machine's files.
  if (!files.empty()) OpenGiven(form_, files, "/", PrintRefusal);
}

void TOpenPrompts::ConnectStartPage(TWebPageEx& home) {
  TWebBrowser& b = *home.Browser;
  b.AddHelperScript(PageScript("start-helper.js"), false);
  // Should the handler outlast this object, alive_ is gone, lock() gives null and the message is
  // dropped before a member is touched.
  b.OnPageMessage([this, &b, alive = std::weak_ptr<bool>(alive_)](const PageMessage& message) {
    if (alive.lock()) StartPageMessage(b, message);
  });
}

void TOpenPrompts::StartPageMessage(const TWebBrowser& from, const PageMessage& message) {
  const auto* open = std::get_if<OpenAddressMessage>(&message);
  const bool choose = std::holds_alternative<ChooseFileMessage>(message);
  if (!open && !choose) return;
  // Only the start page itself, shown in its tab, speaks for the user; not
  // while a dialog or menu of the program is open.
  if (from.LocationURL() != kStartPageAddress || ModalLoopRunning()) return;
  if (open)
    OpenTyped(open->address);
  else
    ChooseFile();
}
