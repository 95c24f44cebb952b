#pragma once
// Scripts the program puts into every game tab.

// Page world, every frame, at document start before any page script: the
// Flash plug-in as pages look for it (plug-in checks, swfobject), the named
// access `movie` that Ruffle's element lacks, a watch on what Ruffle
// fetches, and Ruffle's loader, which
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

  // What the movies of this frame fetch through Ruffle, told to the program's
  // helper by a DOM event (a string detail crosses worlds). Ruffle fetches
  // every file from its own scripts, so a fetch with none of them on its
  // stack is the page's own; Ruffle 0.6.0 uses no XMLHttpRequest. Only a
  // file that came is told, with the number of its asking (files come in
  // any order): what never came cannot be kept.
  var fetch0 = window.fetch, Request0 = window.Request, URL0 = window.URL, Event0 = window.CustomEvent,
      dispatch = EventTarget.prototype.dispatchEvent, ruffleFiles = 'orvix://ruffle/';
  if (typeof fetch0 === 'function' && Event0 && URL0) {
    var asks = 0;
    var asked = function (input) {
      try {
        return Request0 && input instanceof Request0 ? input.url : new URL0(String(input), document.baseURI).href;
      } catch (e) { return ''; }
    };
    window.fetch = function fetch(input, init) {
      var answer = fetch0.apply(this, arguments);
      if (String(new Error().stack).indexOf(ruffleFiles) >= 0) {
        var url = asked(input), told = ++asks + ' ' + url;
        if (/^https?:/i.test(url))
          answer.then(function (r) {
            if (r.ok) dispatch.call(document, new Event0('orvix-movie-file', { detail: told }));
          }, function () {});
      }
      return answer;
    };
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
// page can fire the event as often as it likes. It also tells the files the
// frame's movies fetched, and reads their saves when the program asks.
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
  // What the movies of this frame fetched (the page world tells), with the
  // movies its players play, under a name this document draws: in batches,
  // each file once, bounded, so a page cannot flood the program.
  var frame = Array.prototype.join.call(crypto.getRandomValues(new Uint32Array(2)), '-');
  var movies = [], files = new Set(), queued = [], timer = 0, overflow = false;
  var flush = function () {
    timer = 0;
    var batch = queued.splice(0, 100);
    orvixPost('orvixFiles', [frame, top ? 'top' : 'frame'].concat(
      movies.map(function (m) { return 'm' + encodeURIComponent(m); }),
      batch.map(function (f) { return 'f' + f; }), overflow ? ['o'] : []).join(' '));
    if (queued.length) timer = setTimeout(flush, 250);
  };
  var later = function () { if (!timer) timer = setTimeout(flush, 250); };
  document.addEventListener('orvix-movie-file', function (e) {
    var told = /^([0-9]{1,9}) (.+)$/.exec(typeof e.detail === 'string' ? e.detail : ''), url = told && told[2];
    if (!url || url.length > 2048 || files.has(url)) return;
    // 2,000 files besides the players' own movies; that there were more is
    // told, since a game kept without them would miss them.
    if (files.size >= 2016) {
      if (!overflow) later();
      overflow = true;
      return;
    }
    files.add(url);
    queued.push(told[1] + ':' + encodeURIComponent(url));
    later();
  });
  // The saves of a movie, read where it plays (Ruffle keeps them in the
  // localStorage of the movie's frame): the entries of its host. The top
  // document's helper asks the frames whose players loaded a movie, for the
  // program, over ports they gave it; each frame answers the program itself.
  var savesOf = function (movie) {
    var out = [], host, bytes = 0;
    try { host = new URL(movie).hostname + '/'; } catch (e) { return out; }
    try {
      for (var i = 0; i < localStorage.length && out.length < 1000; ++i) {
        var k = localStorage.key(i);
        if (k === null || k.lastIndexOf(host, 0) !== 0) continue;
        var pair;
        try { pair = encodeURIComponent(k) + ' ' + encodeURIComponent(localStorage.getItem(k)); } catch (e) { continue; }
        if ((bytes += pair.length) > 8 << 20) break;
        out.push(pair);
      }
    } catch (e) {}  // a frame without storage
    return out;
  };
  // Each answer names the origin whose storage it read: only the movie's
  // own site's storage holds its saves, whatever another page writes in
  // that site's form.
  var answerSaves = function (request, movie, topDeclares) {
    var ours = movies.indexOf(movie) >= 0 || (top && topDeclares);
    orvixPost('orvixSaves', [String(request), encodeURIComponent(location.origin)].concat(ours ? savesOf(movie) : [])
                              .join(' '));
  };
  if (top) {
    var ports = [];
    window.addEventListener('message', function (e) {
      var d = e.data;
      if (!e.isTrusted || !d || d.orvixSaves !== true || !e.ports || e.ports.length !== 1) return;
      e.stopImmediatePropagation();
      if (ports.length < 64) ports.push(e.ports[0]);
      else e.ports[0].close();
    }, true);
    // Returns how many answers the program gets.
    Object.defineProperty(window, 'orvixReadSaves', { value: function (request, movie, topDeclares) {
      ports.forEach(function (p) { p.postMessage([request, movie]); });
      answerSaves(request, movie, topDeclares);
      return ports.length + 1;
    } });
  }
  var offered = false;
  var offerSaves = function () {
    if (top || offered) return;
    offered = true;
    var channel = new MessageChannel();
    channel.port1.onmessage = function (e) {
      var d = e.data;
      if (Array.isArray(d) && typeof d[0] === 'number' && typeof d[1] === 'string') answerSaves(d[0], d[1], false);
    };
    try { window.top.postMessage({ orvixSaves: true }, '*', [channel.port2]); } catch (e) {}
  };
  document.addEventListener('loadeddata', function (e) {
    var t = e.target;
    if (!t || !t.getAttribute || reported.has(t)) return;
    reported.add(t);
    var url = movieOf(t);
    if (url && movies.length < 16 && movies.indexOf(url) < 0 && url.length <= 2048) {
      movies.push(url);
      offerSaves();
      later();
    }
    if (url && sent < 256) {
      ++sent;
      var query = url.indexOf('?') < 0 ? '' : url.slice(url.indexOf('?') + 1).split('#')[0];
      var given = t.getAttribute('flashvars') || param(t, 'flashvars') || '';
      // Without a base of its own, a movie's relative addresses are the
      // document's: its folder, as Ruffle takes a base to be a folder.
      var base = t.getAttribute('base') || param(t, 'base');
      orvixPost('orvixPlayer', [url, String(area(t)), [query, given].filter(String).join('&'),
                                absolute(base || '.')].map(encodeURIComponent).join(' '));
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

// The player page's top document (program's world, from its start): its
// movie's first frame (Ruffle's loadeddata), or the notice the page shows
// in the game's place, ends the tab's loading sign.
inline const char* const kPlayerHelper = R"JS(
(function () {
  if (window !== window.top || location.protocol !== 'orvix:' || location.host !== 'player') return;
  var told = false;
  var shown = function () {
    if (told) return;
    told = true;
    orvixPost('orvixPlayerShown', 'shown');
  };
  document.addEventListener('loadeddata', shown, true);
  document.addEventListener('orvix-player-stopped', shown, true);
})();
)JS";
