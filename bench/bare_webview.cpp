// The baseline of the benchmarks: one WebKitGTK view in a window and nothing
// else.
//
//   orvix_bare_webview <address>                   loads the address
//   orvix_bare_webview --download <address> <file> downloads the address to
//       the file through the engine, prints the seconds from the start of the
//       download to its end and exits (1 on failure)
//   orvix_bare_webview --download-many <n> <folder> <address>...  downloads
//       the addresses into the folder (named 0, 1, ...), n at a time,
//       through the engine's own download, and prints the seconds from the
//       first start to the last end (exits 1 on failure)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The many downloads of --download-many: a new one begins whenever one ends.
struct Many {
  WebKitWebView* view;
  const char* folder;
  char** addresses;
  int count, atOnce, next = 0, running = 0, status = 0;
  gint64 start;
};

void BeginNext(Many* m);

gboolean ManyDestination(WebKitDownload* d, gchar*, gpointer data) {
  auto* index = static_cast<int*>(g_object_get_data(G_OBJECT(d), "index"));
  gchar* name = g_strdup_printf("%s/%d", static_cast<Many*>(data)->folder, *index);
  webkit_download_set_destination(d, name);
  g_free(name);
  return TRUE;
}

void ManyFailed(WebKitDownload*, GError* e, gpointer data) {
  std::fprintf(stderr, "download failed: %s\n", e->message);
  static_cast<Many*>(data)->status = 1;
}

void ManyFinished(WebKitDownload* d, gpointer data) {
  auto* m = static_cast<Many*>(data);
  --m->running;
  g_object_unref(d);
  BeginNext(m);
  if (m->running == 0) {
    std::printf("%.6f\n", (g_get_monotonic_time() - m->start) / 1e6);
    gtk_main_quit();
  }
}

void BeginNext(Many* m) {
  while (m->status == 0 && m->next < m->count && m->running < m->atOnce) {
    WebKitDownload* d = webkit_web_view_download_uri(m->view, m->addresses[m->next]);
    int* index = g_new(int, 1);
    *index = m->next++;
    g_object_set_data_full(G_OBJECT(d), "index", index, g_free);
    ++m->running;
    g_signal_connect(d, "decide-destination", G_CALLBACK(ManyDestination), m);
    g_signal_connect(d, "failed", G_CALLBACK(ManyFailed), m);
    g_signal_connect(d, "finished", G_CALLBACK(ManyFinished), m);
  }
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
  if (std::strcmp(argv[1], "--download-many") == 0) {
    if (argc < 5) return 2;
    Many m{WEBKIT_WEB_VIEW(view), argv[3], argv + 4, argc - 4, std::max(1, std::atoi(argv[2]))};
    m.start = g_get_monotonic_time();
    BeginNext(&m);
    gtk_main();
    return m.status;
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
