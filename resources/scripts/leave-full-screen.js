// Ends the full screen of a tab's document. Its value: 1 when there was
// one, 0 when the document holds none.
(function () {
  if (!document.fullscreenElement) return 0;
  document.exitFullscreen().catch(function () { /* it has ended already */ });
  return 1;
})();
