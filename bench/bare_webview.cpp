// The baseline of the benchmarks: one WebKitGTK view in a window and nothing
// else.
//
//   orvix_bare_webview <address>                   loads the address
//   orvix_bare_webview --download <address> <file> downloads the address to
//       the file through the engine, prints the seconds from the start of the
//       download to its end and exits (1 on failure)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

struct Transfer {
  const char* file;
  gint64 start;
  int status = 1;
};

gboolean Destination(WebKitDownload* d, gchar*, gpointer data) {
  webkit_download_set_destination(d, static_cast<Transfer*>(data)->file);
  return TRUE;
}

void Finished(WebKitDownload*, gpointer data) {
  auto* t = static_cast<Transfer*>(data);
  if (t->status == 1) {
    std::printf("%.6f\n", (g_get_monotonic_time() - t->start) / 1e6);
    t->status = 0;
  }
  gtk_main_quit();
}

void Failed(WebKitDownload*, GError* e, gpointer data) {
  std::fprintf(stderr, "download failed: %s\n", e->message);
  static_cast<Transfer*>(data)->status = 2;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) return 2;
  // The languages Orvix sets: under a C locale navigator.language would be
  // "C", on which Ruffle does not start.
  const gchar* languages[] = {"zh-CN", "en-US", nullptr};
  webkit_web_context_set_preferred_languages(webkit_web_context_get_default(), languages);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 960, 680);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (std::strcmp(argv[1], "--download") == 0) {
    if (argc < 4) return 2;
    Transfer t{argv[3], g_get_monotonic_time()};
    WebKitDownload* d = webkit_web_view_download_uri(WEBKIT_WEB_VIEW(view), argv[2]);
    g_signal_connect(d, "decide-destination", G_CALLBACK(Destination), &t);
    g_signal_connect(d, "failed", G_CALLBACK(Failed), &t);
    g_signal_connect(d, "finished", G_CALLBACK(Finished), &t);
    gtk_main();
    g_object_unref(d);
    return t.status;
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
