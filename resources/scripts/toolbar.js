// Header page, program's world: shows and hides the toolbar's elements in
// table order. Each write looks its element up afresh: the first element in
// document order with that id or name.
// config: { writes: [[id, display], ...] }
var writes = config.writes;
for (var i = 0; i < writes.length; ++i) {
  var id = writes[i][0], q = CSS.escape(id);
  var e = document.querySelector('[id="' + q + '"], [name="' + q + '"]');
  if (!e) throw new Error('No element ' + id + ' in the header page');
  e.style.display = writes[i][1];
}
return writes.length;
