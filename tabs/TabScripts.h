#pragma once
// Scripts the program puts into every game tab.

// Page world, every frame, at document start before any page script: the
// Flash plug-in as pages look for it (plug-in checks, swfobject), the named
// access `movie` that Ruffle's element lacks, and Ruffle's loader, which
// fetches Ruffle only once the document holds an <embed> or <object>, so an
// ad frame without one does not pay for it. The program's own player page
// brings its own Ruffle and is left as it is.
inline const char* const kRuffleLoader = R"JS(
(function () {
  if (window.__orvixRuffleLoader || location.protocol === 'orvix:') return;
  Object.defineProperty(window, '__orvixRuffleLoader', { value: true });
  window.RufflePlayer = window.RufflePlayer || {};
  var config = window.RufflePlayer.config || {};
  config.publicPath = 'orvix://ruffle/';
  // Flash movies started by themselves; a page may still say otherwise.
  if (config.autoplay === undefined) config.autoplay = 'on';
  if (config.unmuteOverlay === undefined) config.unmuteOverlay = 'hidden';
  // Ruffle's canvas renderer: under software GL its WebGL ones take some
  // 0.5 s longer to build and draw fewer frames of a busy movie.
  if (config.preferredRenderer === undefined) config.preferredRenderer = 'canvas';
  window.RufflePlayer.config = config;

  // The plug-in. Its file name is the one Ruffle gives its own, so Ruffle
  // knows it for itself and still turns the page's markup into players.
  var made = function (proto, props) {
    var o = Object.create(proto || Object.prototype);
    for (var k in props) Object.defineProperty(o, k, { value: props[k], enumerable: true });
    return o;
  };
  var list = function (proto, items, key, tag) {
    var props = { length: items.length,
                  item: function (i) { return items[i >>> 0] || null; },
                  namedItem: function (name) { for (var i = 0; i < items.length; ++i)
                                                 if (items[i][key] === name) return items[i];
                                               return null; } };
    if (tag === 'PluginArray') props.refresh = function () {};
    var o = made(proto, props);
    for (var i = 0; i < items.length; ++i) {
      Object.defineProperty(o, i, { value: items[i], enumerable: true });
      if (!(items[i][key] in o)) Object.defineProperty(o, items[i][key], { value: items[i] });
    }
    Object.defineProperty(o, Symbol.iterator, { value: function () { return items[Symbol.iterator](); } });
    return o;
  };
  var P = window.Plugin && Plugin.prototype, M = window.MimeType && MimeType.prototype;
  var flash = { name: 'Shockwave Flash', description: 'Shockwave Flash 32.0 r0', filename: 'ruffle.js',
                version: '32.0.0.0' };
  var types = [['application/x-shockwave-flash', 'swf'], ['application/futuresplash', 'spl']];
  var mimes = [], plugin;
  for (var t = 0; t < types.length; ++t) mimes.push(null);
  var members = { length: types.length, item: function (i) { return mimes[i >>> 0] || null; },
                  namedItem: function (type) { for (var i = 0; i < mimes.length; ++i)
                                                 if (mimes[i].type === type) return mimes[i];
                                               return null; } };
  for (var k in flash) members[k] = flash[k];
  plugin = made(P, members);
  for (t = 0; t < types.length; ++t) {
    mimes[t] = made(M, { type: types[t][0], suffixes: types[t][1], description: 'Shockwave Flash',
                         enabledPlugin: plugin });
    Object.defineProperty(plugin, t, { value: mimes[t], enumerable: true });
    Object.defineProperty(plugin, types[t][0], { value: mimes[t] });
  }
  var own = function (arr) { var out = []; try { for (var i = 0; i < arr.length; ++i) out.push(arr[i]); } catch (e) {} return out; };
  var plugins = list(window.PluginArray && PluginArray.prototype, own(navigator.plugins).concat([plugin]), 'name',
                     'PluginArray');
  var mimeTypes = list(window.MimeTypeArray && MimeTypeArray.prototype, own(navigator.mimeTypes).concat(mimes),
                       'type', 'MimeTypeArray');
  Object.defineProperty(navigator, 'plugins', { get: function () { return plugins; }, configurable: true });
  Object.defineProperty(navigator, 'mimeTypes', { get: function () { return mimeTypes; }, configurable: true });

  // <embed name="movie"> used to be reachable as window.movie; Ruffle's
  // element is not. What answers for the movie is the player: the element
  // named movie itself, the player inside it (an <object> that kept its
  // <embed>), or the player around it (a <param> or an <embed> that went
  // into the player of its <object>). A page's own `movie` always wins.
  var isPlayer = function (el) { return el && typeof el.PercentLoaded === 'function'; };
  var playerFor = function (el) {
    if (el.tagName === 'PARAM' && el.parentElement) el = el.parentElement;
    if (isPlayer(el)) return el;
    var inner = el.querySelectorAll('*');
    for (var i = 0; i < inner.length; ++i) if (isPlayer(inner[i])) return inner[i];
    for (var a = el.parentElement; a; a = a.parentElement) if (isPlayer(a)) return a;
    return null;
  };
  if (!Object.prototype.hasOwnProperty.call(window, 'movie')) {
    Object.defineProperty(window, 'movie', {
      configurable: true,
      get: function () {
        var named = [document.getElementById('movie')].concat(Array.prototype.slice.call(document.getElementsByName('movie')));
        named = named.filter(function (el) { return el; });
        for (var i = 0; i < named.length; ++i) {
          var p = playerFor(named[i]);
          if (p) return p;
        }
        return named[0];
      },
      set: function (v) {
        Object.defineProperty(window, 'movie', { value: v, writable: true, configurable: true, enumerable: true });
      }
    });
  }

  var loading = false, watch = new MutationObserver(function (records) {
    for (var r = 0; r < records.length && !loading; ++r) {
      var added = records[r].addedNodes;
      for (var i = 0; i < added.length; ++i) {
        var node = added[i];
        if (node.nodeName === 'EMBED' || node.nodeName === 'OBJECT' ||
            (node.querySelector && node.querySelector('embed, object'))) {
          load();
          break;
        }
      }
    }
  });
  var load = function () {
    loading = true;
    watch.disconnect();
    var s = document.createElement('script');
    s.src = 'orvix://ruffle/ruffle.js';
    (document.head || document.documentElement).appendChild(s);
  };
  watch.observe(document, { childList: true, subtree: true });
})();
)JS";

// Program's world, every frame, at document start: tells the program of each player whose movie
// has loaded (Ruffle loads it after the document), with where the movie came
// from, what the page gave it and how much of the frame it takes; and, in the
// top frame, when the player that answers for `movie` has loaded. Once per
// player, and once for all the `movie` players that load within one task: a
// page can fire the event as often as it likes.
inline const char* const kMovieHelper = R"JS(
(function () {
  var reported = new WeakSet(), pending = false, sent = 0, top = window === window.top;
  var named = function (el) { return el.id === 'movie' || el.getAttribute('name') === 'movie'; };
  var isMovie = function (t) {
    if (named(t) || t.querySelector('[id="movie"], [name="movie"]')) return true;
    for (var a = t.parentElement; a; a = a.parentElement) if (named(a)) return true;
    return false;
  };
  var param = function (el, name) {
    for (var c = el.firstElementChild; c; c = c.nextElementSibling)
      if (c.tagName === 'PARAM' && String(c.getAttribute('name')).toLowerCase() === name) return c.getAttribute('value');
    return null;
  };
  var absolute = function (s) { try { return new URL(s, document.baseURI).href; } catch (e) { return ''; } };
  // What Ruffle plays: an embed's src, an object's data or its movie/src.
  var movieOf = function (t) {
    var s = /^RUFFLE-EMBED/.test(t.tagName) ? t.getAttribute('src')
                                           : t.getAttribute('data') || param(t, 'movie') || param(t, 'src');
    return s ? absolute(s) : '';
  };
  // Its size as shown, wherever it is scrolled to; no larger than its frame
  // once the frame has a size.
  var area = function (t) {
    var style = getComputedStyle(t);
    if (style.display === 'none' || style.visibility === 'hidden') return 0;
    var r = t.getBoundingClientRect();
    var w = innerWidth > 0 ? Math.min(r.width, innerWidth) : r.width;
    var h = innerHeight > 0 ? Math.min(r.height, innerHeight) : r.height;
    return w > 0 && h > 0 ? Math.round(w * h) : 0;
  };
  document.addEventListener('loadeddata', function (e) {
    var t = e.target;
    if (!t || !t.getAttribute || reported.has(t)) return;
    reported.add(t);
    var url = movieOf(t);
    if (url && sent < 256) {
      ++sent;
      var query = url.indexOf('?') < 0 ? '' : url.slice(url.indexOf('?') + 1).split('#')[0];
      var given = t.getAttribute('flashvars') || param(t, 'flashvars') || '';
      var base = t.getAttribute('base') || param(t, 'base');
      orvixPost('orvixPlayer', [url, String(area(t)), [query, given].filter(String).join('&'),
                                base ? absolute(base) : document.baseURI].map(encodeURIComponent).join(' '));
    }
    if (!top || !isMovie(t) || pending) return;
    pending = true;
    setTimeout(function () {
      pending = false;
      orvixPost('orvixMovie', 'loaded');
    }, 0);
  }, true);
})();
)JS";
