// Every frame's document completion, whatever its origin, and the
// same-document navigations of every frame (an anchor, a history step), which
// complete without a load.
(function () {
  var top = window === window.top;
  function complete(e) {
    if (e.isTrusted) orvixPost({ type: 'complete', top: top, url: String(location.href) });
  }
  if (!top) window.addEventListener('load', complete);
  window.addEventListener('hashchange', complete);
  window.addEventListener('popstate', complete);
})();
