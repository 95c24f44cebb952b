// The tab helper's record of the files a frame's movies fetched (see
// movie-helper.js), apart so that it can be tested outside the engine: in the
// program's world of a tab it is window.OrvixFileRecord, in Node the module's
// exports. Each file is told once, in batches, bounded, so a page cannot
// flood the program; that there were more than are kept is told, since a game
// kept without them would miss them.
(function (root, make) {
  if (typeof module === 'object' && module.exports) module.exports = make();
  else if (!root.OrvixFileRecord) Object.defineProperty(root, 'OrvixFileRecord', { value: make() });
})(this, function () {
  // 2,000 files besides the players' own movies.
  var MAX_FILES = 2016, MAX_ADDRESS = 2048, BATCH = 100;

  function FileRecord() {
    var files = new Set(), queued = [], overflow = false;
    // Takes what the page world told ("<n> <address>", the n-th file the
    // frame asked for); whether there is news to tell.
    this.take = function (detail) {
      var told = /^([0-9]{1,9}) (.+)$/.exec(typeof detail === 'string' ? detail : ''), url = told && told[2];
      if (!url || url.length > MAX_ADDRESS || files.has(url)) return false;
      if (files.size >= MAX_FILES) {
        var first = !overflow;
        overflow = true;
        return first;
      }
      files.add(url);
      queued.push([Number(told[1]), url]);
      return true;
    };
    // The next report of the frame `frame` whose players play `movies`.
    this.report = function (frame, top, movies) {
      return { type: 'files', frame: frame, top: top, movies: movies.slice(), files: queued.splice(0, BATCH),
               overflow: overflow };
    };
    this.waiting = function () { return queued.length > 0; };
  }
  return { FileRecord: FileRecord, MAX_FILES: MAX_FILES, MAX_ADDRESS: MAX_ADDRESS, BATCH: BATCH };
});
