// Page world, every frame, at document start before any page script: the
// Flash plug-in as pages look for it (plug-in checks, swfobject), the named
// access `movie` that Ruffle's element lacks, a watch on what Ruffle
// fetches, and Ruffle's loader, which fetches Ruffle only once the document
// holds an <embed> or <object>, so an ad frame without one does not pay for
// it. The program's own player page brings its own Ruffle and is left as it is.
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
  var own = function (arr) { var out = []; try { for (var i = 0; i < arr.length; ++i) out.push(arr[i]); } catch (e) { /* a list that cannot be read */ } return out; };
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
