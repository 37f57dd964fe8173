// The first screen's reads (the shop profile, the settings, the open
// register), sent the moment the page starts: the main script is half a
// megabyte that takes the page a fifth of a second to read before it can ask
// anything, and the window answers these meanwhile. A plain script of its
// own, run before the main one (deferred, it keeps the document order
// without holding up the parser); the main script's `invoke` takes each
// answer once, for the first call of that command (src/shared/invoke.ts).
(function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.kesto;
  if (!handler) return;
  var calls = {};
  ["get_store", "get_settings", "get_open_session"].forEach(function (cmd) {
    var answer = handler.postMessage({ cmd: cmd, args: {} });
    // A failure is the taker's to handle; until taken it is not unhandled.
    answer.catch(function () {});
    calls[cmd] = answer;
  });
  window.__kestoFirstCalls = calls;
})();
