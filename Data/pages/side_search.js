// Finding games in a long list of the side page: the texts compared by a
// folded key, and the entries whose keys hold every word typed. The page
// loads it as a script (window.OrvixSideSearch); Node's tests require it.
(function (root, make) {
  "use strict";
  if (typeof module === "object" && module.exports) module.exports = make();
  else Object.defineProperty(root, "OrvixSideSearch", { value: Object.freeze(make()) });
})(this, function () {
  "use strict";

  // Text that NFKC leaves as it is and whose only cased letters are ASCII:
  // printable ASCII and the unified ideographs (not the compatibility ones).
  // Control characters take the long way, which folds them the same.
  var PLAIN = /^[ -\x7F\u3400-\u4DBF\u4E00-\u9FFF]*$/;

  // The key a text is compared by: compatibility forms made one (full-width
  // ＡＢＣ and half-width ｶﾅ, ligatures, the ideographic space), then case
  // folded as full case folding does: upper then lower case folds ß to ss;
  // a final sigma is a sigma (lower case would make "ΣΊΣ" typed so far end
  // in ς, which the whole word does not hold there). Plain text, most
  // titles, takes the short way to the same key.
  var FINAL_SIGMA = /\u03C2/g;
  function fold(text) {
    var s = String(text);
    if (PLAIN.test(s)) return s.toLowerCase();
    return s.normalize("NFKC").toUpperCase().toLowerCase().replace(FINAL_SIGMA, "\u03C3");
  }

  // The words of what was typed, folded, each once: white space of any
  // width parts them.
  function words(query) {
    var all = fold(query).split(/\s+/), out = [];
    for (var i = 0; i < all.length; ++i)
      if (all[i] && out.indexOf(all[i]) < 0) out.push(all[i]);
    // The longest first: it rules out the most.
    return out.sort(function (a, b) { return b.length - a.length; });
  }

  function holdsAll(key, ws) {
    for (var j = 0; j < ws.length; ++j)
      if (key.indexOf(ws[j]) < 0) return false;
    return true;
  }

  // Every entry whose key holds each of `ws`, among the positions `within`
  // (all when null), in their order.
  function search(keys, ws, within) {
    var out = [], i, n;
    if (within) {
      for (i = 0, n = within.length; i < n; ++i)
        if (holdsAll(keys[within[i]], ws)) out.push(within[i]);
    } else {
      for (i = 0, n = keys.length; i < n; ++i)
        if (holdsAll(keys[i], ws)) out.push(i);
    }
    return out;
  }

  // Whether whatever holds every word of `now` holds every word of
  // `before` too: each old word lies inside a new one (more letters typed,
  // another word added).
  function narrows(before, now) {
    return before.every(function (b) {
      return now.some(function (w) { return w.indexOf(b) >= 0; });
    });
  }

  // The entries of one drawn list, by their keys (folded once, when the
  // list is drawn). find(query) gives the positions of the entries that
  // match, in list order, or null when the query has no words (all show).
  // A query that narrows the last one looks only among its matches.
  function Finder(keys) {
    var lastWords = null, lastFound = null;
    this.size = keys.length;
    this.find = function (query) {
      var ws = words(query);
      if (!ws.length) {
        lastWords = lastFound = null;
        return null;
      }
      var within = lastWords && narrows(lastWords, ws) ? lastFound : null;
      lastFound = search(keys, ws, within);
      lastWords = ws;
      return lastFound;
    };
  }

  return { fold: fold, words: words, Finder: Finder };
});
