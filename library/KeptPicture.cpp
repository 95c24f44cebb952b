/*
 * Makes a small PNG of the movie a browser view shows and stores it once both the picture and its
 * destination are known. The constructor starts two asynchronous steps: a script measures the
 * movie's rectangle, then a snapshot of the view is cut to it and scaled. The result ends in a
 * shared State, which pending callbacks keep alive even after the TKeptPicture is gone. The
 * picture and KeepFor may come in either order, and the second does the storing.
 */
#include "library/KeptPicture.h"

#include <cairo.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <memory>
#include <optional>

#include "library/KeptGame.h"
#include "library/KeptStore.h"
#include "platform/GuardedCallback.h"
#include "platform/WebBrowser.h"

namespace {

// Where the page shows its movie, in the top document's viewport: the
// player named movie (or holding or inside what is named so), else the
// largest one that shows, in the document or in a frame of its own origin.
// Nothing when no player shows.
const char* const kWhereTheMovieIs = R"JS(
(function () {
  var named = '[id="movie"], [name="movie"]', best = null;
  var look = function (doc, dx, dy, depth) {
    var players = doc.querySelectorAll('ruffle-embed, ruffle-object, ruffle-player');
    for (var i = 0; i < players.length; ++i) {
      var p = players[i], r = p.getBoundingClientRect(), style = doc.defaultView.getComputedStyle(p);
      if (style.display === 'none' || style.visibility === 'hidden' || !(r.width > 0 && r.height > 0)) continue;
      var c = { named: p.matches(named) || !!p.querySelector(named) || !!(p.parentElement && p.parentElement.closest(named)),
                x: r.left + dx, y: r.top + dy, width: r.width, height: r.height };
      if (!best || (c.named && !best.named) ||
          (c.named === best.named && c.width * c.height > best.width * best.height)) best = c;
    }
    if (depth >= 4) return;
    var frames = doc.querySelectorAll('iframe, frame');
    for (var j = 0; j < frames.length; ++j) {
      var f = frames[j], inner = null;
      try { inner = f.contentDocument; } catch (e) {}
      if (!inner) continue;
      var fr = f.getBoundingClientRect();
      look(inner, dx + fr.left + f.clientLeft, dy + fr.top + f.clientTop, depth + 1);
    }
  };
  look(document, 0, 0, 0);
  if (!best) return {};
  return { x: best.x, y: best.y, width: best.width, height: best.height,
           viewWidth: innerWidth, viewHeight: innerHeight };
})()
)JS";

// A missing value becomes NaN, not 0, because 0 is a real position for x or y. g_ascii_strtod
// reads the decimal point alike in every locale.
double Number(const ScriptResult& r, const char* key) {
  const std::string text = r.prop(key);
  return text.empty() ? std::nan("") : g_ascii_strtod(text.c_str(), nullptr);
}

// The limit is tested before appending, so the string never passes kKeptPictureMaxBytes. The error
// status stops the encoding, and PictureOf then drops the partial bytes.
cairo_status_t Append(void* out, const unsigned char* data, unsigned int length) {
  auto* png = static_cast<std::string*>(out);
  if (png->size() + length > kKeptPictureMaxBytes) return CAIRO_STATUS_WRITE_ERROR;
  png->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The part `cut` of `snapshot`, scaled to the picture's size, as a PNG;
// empty when it cannot be made.
std::string PictureOf(cairo_surface_t* snapshot, const PictureCut& cut) {
  // Cairo returns an error object, not null, when creation fails, and drawing on it does nothing,
  // so the single cairo_status check after the fill covers these steps.
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cut.pictureWidth, cut.pictureHeight);
  cairo_t* cr = cairo_create(picture);
  cairo_scale(cr, double(cut.pictureWidth) / cut.width, double(cut.pictureHeight) / cut.height);
  // Must follow the scale, because the source is fixed in the coordinates current at this call.
  // One unit is now one snapshot pixel: a 640x480 cut made 96x72 is scaled by 0.15, and the
  // negative offset puts the cut's corner at the origin.
  cairo_set_source_surface(cr, snapshot, -cut.x, -cut.y);
  // The edges take the movie's own pixels, not the dark of nothing beyond.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, cut.width, cut.height);
  cairo_fill(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  std::string png;
  if (!drawn || cairo_surface_write_to_png_stream(picture, Append, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(picture);
  return png;
}

}  // namespace

struct TKeptPicture::State {
  bool ended = false;  // the picture came, or none will
  std::string png;     // empty: none
  // Asked to be kept before it came.
  std::optional<std::string> folder, movie;
  std::function<void()> late;

  void End(std::string picture) {
    ended = true;
    png = std::move(picture);
    // KeepFor sets folder and movie together, so testing folder is enough before both are read.
    if (!folder || png.empty()) return;
    if (StoreKeptPicture(*folder, *movie, png) && late) late();
  }
};

TKeptPicture::TKeptPicture(TWebBrowser& browser) : state_(std::make_shared<State>()) {
  GWeakPtr<WebKitWebView> view(browser.View());
  browser.EvaluateInHelperWorld(kWhereTheMovieIs, [state = state_, view](const ScriptResult& where) {
    auto shown = view.lock();
    // The view may be gone by the time the script answers, and the script returns an empty object
    // when no player shows, so a missing width means no picture.
    if (!shown || !where.ok() || !where.has("width")) return state->End("");
    const double x = Number(where, "x"), y = Number(where, "y"), w = Number(where, "width"),
                 h = Number(where, "height"), vw = Number(where, "viewWidth"), vh = Number(where, "viewHeight");
    // The snapshot callback is a plain C function and can capture nothing, so the state and
    // measurements travel through its data pointer. The callback takes ownership and frees them.
    struct Asked {
      std::shared_ptr<State> state;
      double x, y, w, h, vw, vh;
    };
    webkit_web_view_get_snapshot(
        shown.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
          Guarded([&] {
            cairo_surface_t* snapshot =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            std::string png;
            // The size calls below work only on image surfaces. A null snapshot, another surface
            // type or no cut leaves png empty, and End is still told.
            if (snapshot && cairo_surface_get_type(snapshot) == CAIRO_SURFACE_TYPE_IMAGE) {
              std::optional<PictureCut> cut =
                  CutPicture(asked->x, asked->y, asked->w, asked->h, asked->vw, asked->vh,
                             cairo_image_surface_get_width(snapshot), cairo_image_surface_get_height(snapshot));
              if (cut) png = PictureOf(snapshot, *cut);
            }
            if (snapshot) cairo_surface_destroy(snapshot);
            asked->state->End(std::move(png));
          });
        },
        new Asked{state, x, y, w, h, vw, vh});
  });
}

void TKeptPicture::KeepFor(const std::string& folder, const std::string& movieName, std::function<void()> late) {
  // A picture that has already come is stored before this returns, and late is dropped. Otherwise
  // one destination is remembered, and another call made while waiting replaces it.
  if (state_->ended) {
    if (!state_->png.empty()) StoreKeptPicture(folder, movieName, state_->png);
    return;
  }
  state_->folder = folder;
  state_->movie = movieName;
  state_->late = std::move(late);
}
