// Defines orvixPost(message) in the program's world of every frame before any
// helper runs: a message is one object {type, ...} (platform/PageMessage.h),
// posted to the one handler. A message names the page it comes from by a token the top document
// draws, since the engine may hand a new window's messages to its opener's
// handlers. A frame of the same origin reads its top document's token; one of
// another origin cannot, and asks the top document's helper over a port of its
// own. The top page's scripts never see the ask (the helper's listener comes
// first and stops it), nor the frame's scripts the answer. The frame's
// messages wait for it.
// config: { view: the id of the program's view }
var view = config.view, token = '', waiting = [];
function send(message) {
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvix;
  if (h) h.postMessage({ view: view, token: token, message: message });
}
if (window === window.top) {
  token = Array.prototype.join.call(crypto.getRandomValues(new Uint32Array(4)), '-');
  Object.defineProperty(window, 'orvixPageToken', { value: token });
  window.addEventListener('message', function (e) {
    if (!e.isTrusted || !e.ports || e.ports.length !== 1) return;
    var d = e.data;
    if (!d || d.orvixAsk !== true) return;
    e.stopImmediatePropagation();
    e.ports[0].postMessage(token);
    e.ports[0].close();
  }, true);
} else {
  try { token = String(window.top.orvixPageToken || ''); } catch (e) { /* another origin */ }
  if (!token) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function (e) {
      if (token || typeof e.data !== 'string' || !/^[0-9]+(-[0-9]+){3}$/.test(e.data)) return;
      token = e.data;
      channel.port1.close();
      waiting.splice(0).forEach(send);
    };
    try { window.top.postMessage({ orvixAsk: true }, '*', [channel.port2]); } catch (e) { /* top has gone */ }
  }
}
window.orvixPost = function (message) {
  if (token) send(message);
  else if (waiting.length < 64) waiting.push(message);
};
