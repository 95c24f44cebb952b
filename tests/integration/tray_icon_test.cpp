// The tray icon on a real tray host (trayer), clicked with the real pointer.
#include <gtkmm/label.h>

#include "config/AnsiText.h"
#include "tests/integration/ShellFixture.h"

namespace {
class TrayIcon : public ShellTest {};

// The texts of the labels inside a widget.
void Labels(GtkWidget* w, std::vector<std::string>& out) {
  if (GTK_IS_LABEL(w)) out.push_back(gtk_label_get_text(GTK_LABEL(w)));
  if (GTK_IS_CONTAINER(w))
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* c, gpointer data) { Labels(c, *static_cast<std::vector<std::string>*>(data)); }, &out);
}

// The text of the tooltip window on screen, or "".
std::string ShownTooltip() {
  GList* all = gtk_window_list_toplevels();
  std::string text;
  for (GList* l = all; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_mapped(w) || std::string(G_OBJECT_TYPE_NAME(w)).find("Tooltip") == std::string::npos)
      continue;
    std::vector<std::string> labels;
    Labels(w, labels);
    for (auto& s : labels)
      if (!s.empty()) text = s;
  }
  g_list_free(all);
  return text;
}

bool MenuUp(TTrayIcon* t) { return t->pm_tray.get_mapped(); }
}  // namespace

TEST_F(TrayIcon, EmbedsWithTheTitleCutInTheTipAndWholeInTheCaption) {
  // 1 + 40 * 2 = 81 bytes in the old measure; the tip keeps 63.
  std::string title = "A";
  for (int i = 0; i < 40; ++i) title += "游";
  Start({.softName = title});
  std::string cut = "A";
  for (int i = 0; i < 31; ++i) cut += "游";
  ASSERT_EQ(AnsiCut(title, 63), cut);

  auto icon = TrayIconRect();
  ASSERT_TRUE(icon);
  EXPECT_GT(icon->width, 1);
  ASSERT_EQ(::Run({"xdotool", "mousemove", std::to_string(icon->x + icon->width / 2),
                   std::to_string(icon->y + icon->height / 2)})
                .status,
            0);
  ASSERT_TRUE(PumpUntil([] { return !ShownTooltip().empty(); }, 10s));
  EXPECT_EQ(ShownTooltip(), cut);
  // The caption keeps the whole title.
  EXPECT_EQ(::Run({"xdotool", "getwindowname", std::to_string(xid())}).out, title + "\n");
}

TEST_F(TrayIcon, LeftClicksHideAndShowTheWindowRestoredWhereItWas) {
  Start();
  int x0 = 0, y0 = 0;
  form->get_position(x0, y0);
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(PumpUntilHidden());
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(PumpUntilShown());
  int x1 = 0, y1 = 0;
  form->get_position(x1, y1);
  EXPECT_EQ(x1, x0);
  EXPECT_EQ(y1, y0);

  // A minimised window: the click hides it, the next one brings it back
  // restored.
  form->iconify();
  ASSERT_TRUE(PumpUntilMinimised());
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(PumpUntilHidden());
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(PumpUntilShown());
}

TEST_F(TrayIcon, RightClickOpensTheMenuAndShowItemBringsTheWindowBack) {
  Start();
  // Visible: "隐藏"; the maximise item is never shown.
  ASSERT_TRUE(ClickTrayIcon(3));
  ASSERT_TRUE(PumpUntil([&] { return MenuUp(tray); }, 10s));
  EXPECT_EQ(tray->Menu_Hide.get_label(), "隐藏");
  EXPECT_FALSE(tray->Menu_Max.get_mapped());
  EXPECT_EQ(tray->Menu_Max.get_label(), "最大化");
  EXPECT_TRUE(tray->Menu_Close.get_mapped());
  EXPECT_TRUE(tray->N1.get_mapped());
  ASSERT_TRUE(ClickWidget(GTK_WIDGET(tray->Menu_Hide.gobj())));
  ASSERT_TRUE(PumpUntilHidden());
  ASSERT_TRUE(PumpUntil([&] { return !MenuUp(tray); }, 10s));

  // Hidden: the menu offers "显示" and the window stays hidden until it is
  // chosen.
  ASSERT_TRUE(ClickTrayIcon(3));
  ASSERT_TRUE(PumpUntil([&] { return MenuUp(tray); }, 10s));
  EXPECT_EQ(tray->Menu_Hide.get_label(), "显示");
  PumpFor(500ms);
  EXPECT_TRUE(Hidden());
  ASSERT_TRUE(ClickWidget(GTK_WIDGET(tray->Menu_Hide.gobj())));
  ASSERT_TRUE(PumpUntilShown());
}

TEST_F(TrayIcon, CloseItemClosesTheWindowAndTheIconGoes) {
  Start();
  ASSERT_TRUE(ClickTrayIcon(3));
  ASSERT_TRUE(PumpUntil([&] { return MenuUp(tray); }, 10s));
  ASSERT_TRUE(ClickWidget(GTK_WIDGET(tray->Menu_Close.gobj())));
  ASSERT_TRUE(PumpUntil([&] { return closeRequests == 1; }, 10s));
  EXPECT_EQ(tray->Icon(), nullptr);
  EXPECT_TRUE(PumpUntil([] { return !TrayIconRect(); }, 10s));
}

TEST_F(TrayIcon, WithoutATrayHostHidingMinimises) {
  Start({.trayHost = false});
  PumpFor(1s);
  ASSERT_FALSE(tray->Embedded());
  HideMainWindow();
  ASSERT_TRUE(PumpUntilMinimised());
  EXPECT_TRUE(form->get_visible());
  // Hiding a minimised window changes nothing; showing restores it.
  HideMainWindow();
  PumpFor(300ms);
  EXPECT_TRUE(Minimised());
  ShowMainWindow();
  EXPECT_TRUE(PumpUntilShown());
}

TEST_F(TrayIcon, AHiddenWindowComesBackMinimisedWhenTheTrayGoes) {
  Start();
  HideMainWindow();
  ASSERT_TRUE(PumpUntilHidden());
  trayer->Stop();
  ASSERT_TRUE(PumpUntilMinimised());
  ShowMainWindow();
  EXPECT_TRUE(PumpUntilShown());
}
