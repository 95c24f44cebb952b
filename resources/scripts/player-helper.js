// The player page's top document (program's world, from its start): its
// movie's first frame (Ruffle's loadeddata), or the notice the page shows
// in the game's place, ends the tab's loading sign.
(function () {
  if (window !== window.top || location.protocol !== 'orvix:' || location.host !== 'player') return;
  var told = false;
  var shown = function () {
    if (told) return;
    told = true;
    orvixPost({ type: 'player-shown' });
  };
  document.addEventListener('loadeddata', shown, true);
  document.addEventListener('orvix-player-stopped', shown, true);
})();
