// The side helper, in the program's isolated world of wb_left's top frame.
// The application's event filter takes the right button and the keyboard's
// menu request before the view sees them; should one reach the page all the
// same, it goes no further. A left release over a downloaded game is taken
// here, together with the click events it would cause, and reported; the
// press before it reaches the page as usual. Events that a script makes are
// not the user's and are left alone.
(function () {
  if (window.__orvixSideHelper) return;
  window.__orvixSideHelper = true;
  function take(e) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
  var afterTaken = false;  // the click events of a taken release follow it
  window.addEventListener('mousedown', function (e) {
    if (!e.isTrusted) return;
    if (e.button === 2) take(e);
    else if (e.button === 0) afterTaken = false;
  }, true);
  window.addEventListener('mouseup', function (e) {
    if (!e.isTrusted) return;
    if (e.button === 2) return take(e);
    if (e.button !== 0) return;
    var el = document.elementFromPoint(e.clientX, e.clientY);
    if (!el || el.className !== 'gamelocal') return;
    take(e);
    afterTaken = true;
    // A double click plays the game once.
    if (e.detail > 1) return;
    orvixPost({
      type: 'side', kind: 'play', className: String(el.className), innerText: String(el.innerText),
      place: String(el.getAttribute('data-place') || ''), top: window === window.top
    });
  }, true);
  ['click', 'dblclick'].forEach(function (type) {
    window.addEventListener(type, function (e) { if (e.isTrusted && afterTaken && e.button === 0) take(e); }, true);
  });
  window.addEventListener('auxclick', function (e) { if (e.isTrusted && e.button === 2) take(e); }, true);
  window.addEventListener('contextmenu', function (e) { if (e.isTrusted) take(e); }, true);
})();
