// Page world, run once per document step: the game name `n`, and in the top
// document the movie of `f` and how much of `movie` has loaded.
// config: { titleSet, top, readName }
var r = {};
// The title as the document has it now, beside the name step's reading.
try { r.title = String(document.title); } catch (e) { /* no title */ }
if (config.readName) {
  try {
    var v = n;
    r.declared = '1';
    if (v !== null) r.name = v === undefined ? '' : String(v);
  } catch (e) { /* no game name */ }
} else {
  try { void n; r.declared = '1'; } catch (e) { /* no game name */ }
}
if (!config.top) { r.movie = 'frame'; return r; }
if (!(r.name !== undefined ? r.name !== '' : config.titleSet)) { r.movie = 'notitle'; return r; }
try {
  var host = document.domain;
  var path = f;
  if (path === null) throw new Error('f is null');
  path = path === undefined ? '' : String(path);
  if (path === '') { r.movie = 'emptypath'; return r; }
  window.nPercent = Math.abs(movie.PercentLoaded());
  var p = window.nPercent;
  if (typeof p !== 'number' || !isFinite(p)) throw new Error('no percentage');
  r.movie = 'measured'; r.host = String(host); r.path = path; r.percent = String(p);
} catch (e) { r.movie = 'failed'; }
return r;
