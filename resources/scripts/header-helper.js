// Reports the clicked element's id and cancels the default action; the
// elements' own scripts have already run (bubbling phase, at the document).
// Only the user's clicks are reported, never those a script makes.
(function () {
  document.addEventListener('click', function (e) {
    var t = e.target;
    var id = t && t.nodeType === 1 ? String(t.id || '') : '';
    e.preventDefault();
    if (!e.isTrusted) return;
    orvixPost({ type: 'header', id: id, top: window === window.top });
  }, false);
})();
