// In the program's world of a tab's top document, on F11: the largest of
// Ruffle's players on screen (a page's <embed> or <object> made into one, or
// the player page's own) asks for the full screen; a movie that plays in a
// frame takes it with its frame. The engine takes this call as the user's
// own gesture, which F11 is. Its value: 'player', 'frame' or 'none'.
(function () {
  if (!document.fullscreenEnabled) return 'none';
  var area = function (el) {
    var s = getComputedStyle(el);
    if (s.display === 'none' || s.visibility === 'hidden') return 0;
    var r = el.getBoundingClientRect();
    return Math.max(0, r.width) * Math.max(0, r.height);
  };
  var largest = function (list) {
    var best = null, most = 0;
    for (var i = 0; i < list.length; ++i) {
      var a = area(list[i]);
      if (a > most) {
        most = a;
        best = list[i];
      }
    }
    return best;
  };
  var player = largest(document.querySelectorAll('ruffle-player, ruffle-embed, ruffle-object'));
  var target = player || largest(document.querySelectorAll('iframe, frame'));
  if (!target) return 'none';
  target.requestFullscreen().catch(function () { /* refused: the window stays as it is */ });
  return player ? 'player' : 'frame';
})();
