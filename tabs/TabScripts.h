#pragma once
// Scripts the program puts into every game tab.

// Page world, every frame: Ruffle's loader, so that a page's <embed> or
// <object> becomes a Ruffle player, and the named access `movie` that
// Ruffle's element lacks.
inline const char* const kRuffleLoader = R"JS(
(function () {
  if (window.__orvixRuffleLoader) return;
  Object.defineProperty(window, '__orvixRuffleLoader', { value: true });
  window.RufflePlayer = window.RufflePlayer || {};
  var config = window.RufflePlayer.config || {};
  config.publicPath = 'orvix://ruffle/';
  // Flash movies started by themselves; a page may still say otherwise.
  if (config.autoplay === undefined) config.autoplay = 'on';
  if (config.unmuteOverlay === undefined) config.unmuteOverlay = 'hidden';
  window.RufflePlayer.config = config;
  // <embed name="movie"> used to be reachable as window.movie; Ruffle's
  // element is not. A page's own `movie` always wins.
  if (!Object.prototype.hasOwnProperty.call(window, 'movie')) {
    Object.defineProperty(window, 'movie', {
      configurable: true,
      get: function () {
        return document.getElementById('movie') || document.getElementsByName('movie')[0];
      },
      set: function (v) {
        Object.defineProperty(window, 'movie', { value: v, writable: true, configurable: true, enumerable: true });
      }
    });
  }
  var s = document.createElement('script');
  s.src = 'orvix://ruffle/ruffle.js';
  (document.head || document.documentElement).appendChild(s);
})();
)JS";

// Program's world, top frame: tells the program when the player named
// `movie` has loaded its movie (Ruffle loads it after the document). Once per
// player, and once for all the players that load within one task: a page can
// fire the event as often as it likes.
inline const char* const kMovieHelper = R"JS(
(function () {
  var reported = new WeakSet(), pending = false;
  document.addEventListener('loadeddata', function (e) {
    var t = e.target;
    if (!t || !t.getAttribute || reported.has(t)) return;
    if (t.id !== 'movie' && t.getAttribute('name') !== 'movie') return;
    reported.add(t);
    if (pending) return;
    pending = true;
    setTimeout(function () {
      pending = false;
      orvixPost('orvixMovie', 'loaded');
    }, 0);
  }, true);
})();
)JS";
