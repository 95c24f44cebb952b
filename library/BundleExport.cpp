/*
 * Exports the downloaded game clicked in the side list as a bundle file the user names. The
 * command looks the entry up and shows a save dialog, whose answer arrives by signal. An accepted
 * name leads to a request for the player's saves, and their arrival to WriteExport, which builds
 * and writes the bundle and reports the outcome in a message box. Since these steps run as
 * callbacks, the title and movie are copied into them, and a weak pointer to the library is tested
 * before `this` is used.
 */
#include "library/BundleExport.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/filechooserdialog.h>

#include <memory>
#include <system_error>

#include "app/F_MainForm.h"
#include "app/MessageBox.h"
#include "config/Translation.h"
#include "library/GameLibrary.h"
#include "library/GameList.h"
#include "library/KeptBundle.h"
#include "platform/GuardedCallback.h"
#include "platform/PlayerSaves.h"

namespace {

std::string Shown(const std::string& path) {
  gchar* shown = g_filename_display_name(path.c_str());
  std::string s = shown;
  g_free(shown);
  return s;
}

}  // namespace

std::string ProposedBundleName(const std::string& title) {
  std::string name;
  // The byte is read as unsigned because the UTF-8 bytes of a Chinese title would be negative as
  // signed chars and pass for control characters. "a/b" gives "a_b.ruf".
  for (unsigned char c : BundleShown(title)) name += c < 0x20 || c == '/' || c == '\\' ? '_' : static_cast<char>(c);
  // Without this an empty title would propose ".ruf", a hidden file with no name of its own.
  if (name.empty() || name == "." || name == "..") name = "game";
  return name + ".ruf";
}

std::string ExportedText(const std::string& title, const std::string& target, const BundlePlan& plan) {
  std::string text = Fill(Tr("游戏“%1”已导出到“%2”。"), {BundleShown(title), Shown(target)});
  if (plan.unmapped.empty()) return text;
  text += "\n\n" + std::string(Tr("游戏包里没有这些内容（Ruffle 会从网上取得其中的文件）："));
  constexpr std::size_t kShown = 10;
  for (std::size_t i = 0; i < plan.unmapped.size() && i < kShown; ++i)
    text += "\n" + BundleShown(plan.unmapped[i].item) + " — " + plan.unmapped[i].reason;
  // With 13 items left out, ten lines are listed and this one counts the other 3.
  if (plan.unmapped.size() > kShown)
    text += "\n" + Fill(Tr("还有 %1 项。"), {std::to_string(plan.unmapped.size() - kShown)});
  return text;
}

void TGameLibrary::menu_exportClick() {
  const std::string title = form_.ClickedGame;
  TGameList list = TGameList::Load(ListPath(kLocalList));
  // Of several of that title, the one the side page showed where it was
  // clicked.
  std::optional<std::size_t> entry = list.FindClicked(title, ClickedPlace(kLocalList));
  if (!entry) return;
  const std::string movie = list.Address(*entry);

  // The chooser runs in the main loop and answers by signal; the library may
  // go meanwhile.
  auto* chooser = new Gtk::FileChooserDialog(form_, Tr("导出游戏"), Gtk::FILE_CHOOSER_ACTION_SAVE);
  chooser->add_button(Tr("取消"), Gtk::RESPONSE_CANCEL);
  chooser->add_button(Tr("导出"), Gtk::RESPONSE_ACCEPT);
  chooser->set_default_response(Gtk::RESPONSE_ACCEPT);
  chooser->set_modal(true);
  chooser->set_current_folder(g_get_home_dir());
  chooser->set_current_name(ProposedBundleName(title));
  auto filter = Gtk::FileFilter::create();
  filter->set_name(Tr("Ruffle 游戏包（*.ruf）"));
  filter->add_pattern("*.ruf");
  chooser->add_filter(filter);
  chooser->signal_response().connect([this, chooser, title, movie, alive = std::weak_ptr<bool>(alive_)](int response) {
    Guarded([&] {
      const std::string target = response == Gtk::RESPONSE_ACCEPT ? chooser->get_filename() : "";
      chooser->hide();
      // The dialog is still emitting its response signal here, so deleting it waits for the next
      // idle turn of the main loop.
      Glib::signal_idle().connect_once([chooser] { delete chooser; });
      if (target.empty() || !alive.lock()) return;
      // The saves as the player keeps them now, then the bundle.
      ReadPlayerSaves([this, title, movie, target, alive](std::map<std::string, std::string> saves) {
        // The library is tested again because it may have gone while the saves were being read.
        if (alive.lock()) Guarded([&] { WriteExport(title, movie, target, saves); });
      });
    });
  });
  chooser->show();
}

void TGameLibrary::WriteExport(const std::string& title, const std::string& movie, const std::string& target,
                               const std::map<std::string, std::string>& saves) {
  try {
    const BundlePlan plan = WriteBundle(KeptBundleGame(flash_, title, movie, saves), target);
    ShowMessageBox(ExportedText(title, target, plan), &form_);
  } catch (const std::system_error& e) {
    // EEXIST and ENOSPC get wording of their own; another system error shows the exception's text.
    const std::string why = e.code().value() == EEXIST ? Fill(Tr("文件“%1”已经存在，没有覆盖它。"), {Shown(target)})
                            : e.code().value() == ENOSPC ? std::string(Tr("磁盘已满。"))
                                                         : std::string(e.what());
    ShowMessageBox(Fill(Tr("无法导出游戏“%1”：%2"), {BundleShown(title), why}), &form_);
  } catch (const BundleRefused& e) {
    ShowMessageBox(Fill(Tr("无法导出游戏“%1”：%2"), {BundleShown(title), e.Reason()}), &form_);
  }
}
