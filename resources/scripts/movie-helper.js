// Program's world, every frame, at document start: tells the program of each
// player whose movie has loaded (Ruffle loads it after the document), with
// where the movie came from, what the page gave it and how much of the frame
// it takes; and, in the top frame, when the player that answers for `movie`
// has loaded. Once per player, and once for all the `movie` players that load
// within one task: a page can fire the event as often as it likes. It also
// tells the files the frame's movies fetched, and reads their saves when the
// program asks.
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
  // movies its players play, under a name this document draws
  // (file-record.js keeps them).
  var frame = Array.prototype.join.call(crypto.getRandomValues(new Uint32Array(2)), '-');
  var movies = [], record = new window.OrvixFileRecord.FileRecord(), timer = 0;
  var flush = function () {
    timer = 0;
    orvixPost(record.report(frame, top, movies));
    if (record.waiting()) timer = setTimeout(flush, 250);
  };
  var later = function () { if (!timer) timer = setTimeout(flush, 250); };
  document.addEventListener('orvix-movie-file', function (e) {
    if (record.take(e.detail)) later();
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
        var value = localStorage.getItem(k), size;
        // Counted as before, in percent-encoded characters: a lone surrogate
        // cannot be told and is left out.
        try { size = encodeURIComponent(k).length + 1 + encodeURIComponent(value).length; } catch (e) { continue; }
        if ((bytes += size) > 8 << 20) break;
        out.push([k, value]);
      }
    } catch (e) { /* a frame without storage */ }
    return out;
  };
  // Each answer names the origin whose storage it read: only the movie's
  // own site's storage holds its saves, whatever another page writes in
  // that site's form.
  var answerSaves = function (request, movie, topDeclares) {
    var ours = movies.indexOf(movie) >= 0 || (top && topDeclares);
    orvixPost({ type: 'saves', request: request, origin: String(location.origin), entries: ours ? savesOf(movie) : [] });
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
    try { window.top.postMessage({ orvixSaves: true }, '*', [channel.port2]); } catch (e) { /* the top document has gone */ }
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
      orvixPost({ type: 'player', url: url, area: area(t), flashVars: [query, given].filter(String).join('&'),
                  base: absolute(base || '.') });
    }
    if (!top || !isMovie(t) || pending) return;
    pending = true;
    setTimeout(function () {
      pending = false;
      orvixPost({ type: 'movie' });
    }, 0);
  }, true);
})();
