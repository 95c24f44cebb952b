// Side page, program's world: the element under a point of the view, its
// class name, inner text and place in its list.
// config: { x, y, placeAttribute }
var e = document.elementFromPoint(config.x, config.y);
return e ? { className: String(e.className), innerText: String(e.innerText),
             place: String(e.getAttribute(config.placeAttribute) || '') } : {};
