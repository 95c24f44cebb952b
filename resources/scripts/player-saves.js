// Program's world of the empty player page: the player's saves, as the
// movies' SharedObjects keep them in its storage, within the bounds the
// program reads; a JSON object of strings.
// config: { maxEntries, maxBytes }
var out = {}, n = 0, bytes = 0;
try {
  for (var i = 0; i < localStorage.length && n < config.maxEntries; ++i) {
    var k = localStorage.key(i);
    if (k === null) continue;
    var v = localStorage.getItem(k);
    if (v === null) continue;
    if ((bytes += k.length + v.length) > config.maxBytes) break;
    out[k] = v;
    ++n;
  }
} catch (e) { /* storage refused: the saves read so far */ }
return JSON.stringify(out);
