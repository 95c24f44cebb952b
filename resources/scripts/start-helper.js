// The start page has no script of its own: this helper, in the program's
// world of the home tab's top document, hands the program what its field
// and button are for, and only what the user did there.
(function () {
  if (window !== window.top || location.href !== 'orvix://start/index.html') return;
  var form = document.getElementById('open-address'), field = document.getElementById('address');
  var file = document.getElementById('open-file');
  if (form && field)
    form.addEventListener('submit', function (e) {
      e.preventDefault();
      if (e.isTrusted) orvixPost({ type: 'open-address', address: String(field.value) });
    });
  if (file)
    file.addEventListener('click', function (e) {
      e.preventDefault();
      if (e.isTrusted) orvixPost({ type: 'choose-file' });
    });
})();
