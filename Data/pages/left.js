// The side page's own script (left.html): its two lists, read from their
// files and drawn.
"use strict";
(function () {
  var tr = window.orvixTr || function (text) { return text; };
  if (window.orvixTr) window.orvixTr.page();
  document.documentElement.style.setProperty("--untitled", JSON.stringify(tr("（无标题）")));

  var LISTS = ["gamefavorites", "gamelocal"];

  // The page shares its process with the header: long work is cut into
  // slices of this many milliseconds, so the header's clicks are answered
  // in between.
  var SLICE_MS = 8;
  // A message to itself comes back as a task of its own, without the
  // minimum delay that nested timers get.
  var channel = new MessageChannel(), waiting = [];
  channel.port1.onmessage = function () { waiting.shift()(); };
  function nextSlice() {
    return new Promise(function (resolve) {
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  }
  function Slicer() {
    var started = performance.now();
    this.over = function () { return performance.now() - started >= SLICE_MS; };
    // Null while the slice lasts; once it is over, a pause that starts the
    // next one.
    this.pause = function () {
      if (!this.over()) return null;
      return nextSlice().then(function () { started = performance.now(); });
    };
  }

  // Text made only of XML white space is layout; the program drops it when
  // it reads a list, so the page does too.
  function isBlankText(node) {
    return node.nodeType === Node.TEXT_NODE && /^[ \t\n\r]*$/.test(node.data);
  }
  function childNodes(node) {
    return Array.prototype.filter.call(node.childNodes, function (n) { return !isBlankText(n); });
  }

  // The value of an entry's child at `index`, by the program's rules: the
  // child is an element whose single child is text or CDATA, or which has
  // none (""). Anything else gives null: a malformed entry.
  function valueOf(entry, index) {
    var node = childNodes(entry)[index];
    if (!node || node.nodeType !== Node.ELEMENT_NODE) return null;
    var inner = childNodes(node);
    if (inner.length === 0) return "";
    if (inner.length > 1) return null;
    if (inner[0].nodeType !== Node.TEXT_NODE && inner[0].nodeType !== Node.CDATA_SECTION_NODE) return null;
    return inner[0].data;
  }

  // A decoder of the encoding the file declares (a byte order mark first),
  // UTF-8 when it declares none, given the file's first bytes. An encoding
  // the page cannot read, or bytes that are not of it, throw: the list
  // cannot be read.
  var SNIFF_BYTES = 200;
  function decoderFor(bytes) {
    if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) return new TextDecoder("utf-8");
    if (bytes[0] === 0xFF && bytes[1] === 0xFE) return new TextDecoder("utf-16le");
    if (bytes[0] === 0xFE && bytes[1] === 0xFF) return new TextDecoder("utf-16be");
    var head = String.fromCharCode.apply(null, bytes.subarray(0, SNIFF_BYTES));
    var declared = /^<\?xml[^>]*?\sencoding\s*=\s*["']([A-Za-z0-9._:-]+)["']/.exec(head);
    return new TextDecoder(declared ? declared[1] : "utf-8", { fatal: true });
  }

  // The entries of a list file, in file order: {titles, addresses, places},
  // a place being the entry's position among the document element's child
  // nodes, as the program counts them. Entries that are not elements
  // (comments, processing instructions) and those whose title cannot be
  // read are not shown.
  function parseDocument(text) {
    var doc = new DOMParser().parseFromString(text, "application/xml");
    if (doc.getElementsByTagNameNS("http://www.w3.org/1999/xhtml", "parsererror").length) throw new Error("not XML");
    var root = doc.documentElement;
    if (!root) throw new Error("no document element");
    var games = { titles: [], addresses: [], places: [] };
    childNodes(root).forEach(function (entry, place) {
      if (entry.nodeType !== Node.ELEMENT_NODE) return;
      var title = valueOf(entry, 0);
      if (title === null) return;
      var address = valueOf(entry, 1);
      games.titles.push(title);
      games.addresses.push(address === null ? "" : address);
      games.places.push(place);
    });
    return games;
  }

  var Scanner = window.OrvixListScan.Scanner;

  // Fetches, decodes, scans and builds a list as its bytes arrive; what the
  // scanner does not take goes to the document parser once all has come.
  // Gives the entries' count, addresses and groups.
  function load(fileName, listName) {
    return fetch(fileName, { cache: "no-store" }).then(function (response) {
      if (!response.ok) throw new Error("HTTP " + response.status);
      var reader = response.body.getReader(), head = [], headBytes = 0, decoder = null;
      var parts = [], builder = new Builder(listName), scanner = new Scanner(builder), slicer = new Slicer();
      function take(text) {
        parts.push(text);
        scanner.feed(text);
      }
      // The scanner takes what has come, pausing whenever its slice is over.
      function scan() {
        return scanner.run(slicer) ? slicer.pause().then(scan) : slicer.pause();
      }
      function next() {
        return reader.read().then(function (chunk) {
          if (!decoder && !chunk.done) {
            head.push(chunk.value);
            headBytes += chunk.value.length;
            if (headBytes < SNIFF_BYTES) return next();
          }
          if (!decoder) {
            // The first bytes, enough to know the encoding, or all there are.
            var bytes = new Uint8Array(headBytes), at = 0;
            head.forEach(function (part) { bytes.set(part, at); at += part.length; });
            decoder = decoderFor(bytes);
            take(decoder.decode(bytes, { stream: true }));
          } else if (!chunk.done) {
            take(decoder.decode(chunk.value, { stream: true }));
          }
          if (!chunk.done) return Promise.resolve(scan()).then(next);
          take(decoder.decode());
          return Promise.resolve(scan()).then(function () {
            var shown = scanner.finish();
            // What a search goes through comes from the page's own builder.
            if (shown) shown.entries = builder.entries();
            return shown || buildAll(listName, parseDocument(parts.join("")));
          });
        });
      }
      return next();
    });
  }

  // Only web addresses are opened: a list is a file anyone may have edited.
  function webAddress(address) {
    try {
      var url = new URL(address);
      return url.protocol === "http:" || url.protocol === "https:";
    } catch (e) {
      return false;
    }
  }

  // The entries stand in groups of fixed height; only the groups near the
  // visible part are laid out, so a list of any length costs about what
  // its visible part costs.
  var GROUP = 200, ENTRY_HEIGHT = 25, NEAR_GROUPS = 2;
  var sight = new IntersectionObserver(function (changes) {
    changes.forEach(function (c) {
      if (c.isIntersecting) {
        placeEntries(c.target);
        fillFound(c.target);
        showPictures(c.target);
      }
      c.target.classList.toggle("far", !c.isIntersecting);
    });
  }, { rootMargin: "1000px 0px" });
  // A group's entries say their places once it comes near: out of sight an
  // entry is never under the pointer, and a long list is drawn sooner.
  function placeEntries(group) {
    var places = group.orvixPlaces;
    if (!places) return;
    group.orvixPlaces = null;
    for (var li = group.firstChild.firstChild, i = 0; li; li = li.nextSibling, ++i) li.setAttribute("data-place", places[i]);
  }
  var shownAddresses = {};

  // The position in the list of an entry element: from its place among the
  // groups, or in a search's group from what it found.
  function positionOf(li) {
    var entries = li.parentNode, group = entries.parentNode;
    var inGroup = Array.prototype.indexOf.call(entries.children, li);
    if (group.orvixFound) return group.orvixFound[inGroup];
    return Array.prototype.indexOf.call(group.parentNode.children, group) * GROUP + inGroup;
  }

  // The address behind an entry element.
  function addressOf(listName, li) {
    if (li.className !== listName) return null;
    return shownAddresses[listName][positionOf(li)];
  }

  // Searching a list: once it holds more than SEARCH_FROM entries, a field
  // over it shows only the entries that hold every word typed, drawn apart
  // from the list (`<list>-found`), which stays as it is, folded away, for
  // when the field is cleared. Keys are folded once per drawing (Builder);
  // a keystroke finds among them (OrvixSideSearch) and makes the groups of
  // what it found, whose entries are made only once they come near.
  var SEARCH_FROM = 12;
  var fold = window.OrvixSideSearch.fold, Finder = window.OrvixSideSearch.Finder, searchable = {};
  function foundGroup(listName, found, near) {
    var group = document.createElement("div");
    group.className = "entries";
    group.appendChild(document.createElement("div"));
    group.style.height = found.length * ENTRY_HEIGHT + "px";
    group.orvixFound = found;
    group.orvixList = listName;
    group.orvixEntries = searchable[listName].entries;
    group.orvixToFill = true;
    if (near) fillFound(group);
    else group.className = "entries far";
    return group;
  }
  function fillFound(group) {
    if (!group.orvixToFill) return;
    group.orvixToFill = false;
    var all = group.orvixEntries, found = group.orvixFound, entries = group.firstChild;
    var entry = document.createElement("li");
    entry.className = group.orvixList;
    for (var i = 0; i < found.length; ++i) {
      var li = entry.cloneNode(false);
      li.textContent = all.titles[found[i]];
      li.setAttribute("data-place", all.places[found[i]]);
      entries.appendChild(li);
    }
  }
  function search(listName) {
    hideTip();
    var shown = searchable[listName], input = document.getElementById(listName + "-query");
    var on = !!shown && shown.finder.size > SEARCH_FROM;
    document.getElementById(listName + "-search").hidden = !on;
    if (!on) input.value = "";
    document.getElementById(listName + "-clear").hidden = !input.value;
    var at = on ? shown.finder.find(input.value) : null, groups = [];
    // Found everywhere: the list as it is.
    if (at && at.length === shown.finder.size) at = null;
    if (at) {
      for (var i = 0; i < at.length; i += GROUP)
        groups.push(foundGroup(listName, at.slice(i, i + GROUP), groups.length < NEAR_GROUPS));
    }
    var found = document.getElementById(listName + "-found");
    Array.prototype.forEach.call(found.children, function (g) { sight.unobserve(g); });
    found.replaceChildren.apply(found, groups);
    groups.forEach(function (g) { sight.observe(g); });
    found.hidden = !at;
    // The list stays as it is, folded away: hiding a list of many entries
    // costs the engine far more.
    var list = document.getElementById(listName + "-list");
    list.classList.toggle("folded", !!at);
    if (at) list.setAttribute("aria-hidden", "true");
    else list.removeAttribute("aria-hidden");
    document.getElementById(listName + "-nomatch").hidden = !at || at.length > 0;
  }
  function listenToSearch(listName) {
    var input = document.getElementById(listName + "-query"), clear = document.getElementById(listName + "-clear");
    input.placeholder = tr("查找游戏");
    input.setAttribute("aria-label", tr("查找游戏"));
    clear.title = tr("清除");
    clear.setAttribute("aria-label", tr("清除"));
    // A word being composed by an input method is searched once it is done.
    input.addEventListener("input", function (event) { if (!event.isComposing) search(listName); });
    input.addEventListener("compositionend", function () { search(listName); });
    input.addEventListener("keydown", function (event) {
      if (event.key !== "Escape" || !input.value) return;
      input.value = "";
      search(listName);
    });
    clear.addEventListener("click", function () {
      input.value = "";
      search(listName);
      input.focus();
    });
  }

  // A kept game's picture (Data/Flash/<stamp>.png, served for this page as
  // pictures/<stamp>.png) is its entry's icon, once its group comes near; an
  // entry without one keeps the list's icon. Its tooltip shows it larger.
  var STAMP = /^([0-9]{14}(?:-[1-9][0-9]{0,5})?)(?:\.|$)/;
  var ICON = { left: 4, width: 16, height: 12 };
  function showPictures(group) {
    var entries = group.firstChild;
    if (group.orvixPictured || !entries) return;
    group.orvixPictured = true;
    for (var li = entries.firstChild; li; li = li.nextSibling) {
      var stamp = li.className === "gamelocal" && STAMP.exec(addressOf("gamelocal", li) || "");
      if (stamp) showPicture(li, "pictures/" + stamp[1] + ".png");
    }
  }
  function showPicture(li, url) {
    var picture = new Image();
    picture.onload = function () {
      var w = picture.naturalWidth, h = picture.naturalHeight;
      if (!(w > 0 && h > 0)) return;
      var scale = Math.min(ICON.width / w, ICON.height / h), iw = Math.round(w * scale), ih = Math.round(h * scale);
      li.style.backgroundImage = "url(\"" + url + "\")";
      li.style.backgroundSize = iw + "px " + ih + "px";
      li.style.backgroundPosition = ICON.left + Math.floor((ICON.width - iw) / 2) + "px center";
      li.orvixPicture = { url: url, width: w, height: h };
      // The picture's tooltip, not the title's.
      li.removeAttribute("title");
    };
    picture.src = url;
  }
  var TIP_DELAY_MS = 400, tip = document.getElementById("picture-tip"), tipFor = null, tipTimer = 0;
  function hideTip() {
    clearTimeout(tipTimer);
    tipFor = null;
    tip.hidden = true;
  }
  function showTip(li) {
    if (tipFor === li) return;
    hideTip();
    tipFor = li;
    tipTimer = setTimeout(function () {
      var p = li.orvixPicture, picture = tip.firstChild;
      if (!li.isConnected || !p) return;
      picture.style.backgroundImage = "url(\"" + p.url + "\")";
      picture.style.width = p.width + "px";
      picture.style.height = p.height + "px";
      tip.lastChild.textContent = li.textContent || tr("（无标题）");
      tip.hidden = false;
      // Under the entry when it fits there, else over it.
      var at = li.getBoundingClientRect(), height = tip.offsetHeight;
      tip.style.top = (at.bottom + 2 + height <= innerHeight ? at.bottom + 2 : Math.max(0, at.top - 2 - height)) + "px";
    }, TIP_DELAY_MS);
  }
  document.addEventListener("mouseout", function (event) {
    if (tipFor && event.target === tipFor) hideTip();
  });
  addEventListener("scroll", hideTip, true);
  addEventListener("mousedown", hideTip, true);

  // Tooltips and clicks go through the lists, not through each entry.
  function listen(listName) {
    listenToSearch(listName);
    [listName + "-list", listName + "-found"].forEach(function (id) {
      listenTo(document.getElementById(id), listName);
    });
  }
  function listenTo(list, listName) {
    list.addEventListener("mouseover", function (event) {
      var li = event.target, address = addressOf(listName, li);
      if (address !== null && li.orvixPicture) return showTip(li);
      if (address === null || li.hasAttribute("title")) return;
      var title = li.textContent;
      li.title = listName !== "gamefavorites" ? title : title ? title + "\n" + address : address;
    });
    if (listName !== "gamefavorites") return;
    list.addEventListener("click", function (event) {
      var address = addressOf(listName, event.target);
      // The second click of a double click opens no second tab.
      if (address !== null && event.button === 0 && event.detail <= 1 && webAddress(address)) window.open(address);
    });
  }

  // Makes a list's entries, in groups, one at a time. Titles are text,
  // never markup. Each entry says its place in the file, which the program
  // reads to tell games of one title apart.
  function Builder(listName) {
    var groups = [], entries = null, places = null, count = 0, entry = document.createElement("li");
    // What a search goes through: each entry's title, place and folded key,
    // folded here, once per drawing.
    var all = { titles: [], places: [], keys: [] };
    entry.className = listName;
    this.add = function (title, place) {
      all.titles.push(title);
      all.places.push(place);
      all.keys.push(fold(title));
      if (count++ % GROUP === 0) {
        var group = document.createElement("div"), near = groups.length < NEAR_GROUPS;
        group.className = near ? "entries" : "entries far";
        entries = group.appendChild(document.createElement("div"));
        places = near ? null : group.orvixPlaces = [];
        groups.push(group);
      }
      var li = entry.cloneNode(false);
      li.textContent = title;
      if (places) places.push(place);
      else li.setAttribute("data-place", place);
      entries.appendChild(li);
    };
    this.groups = function () {
      groups.forEach(function (g) { g.style.height = g.firstChild.childElementCount * ENTRY_HEIGHT + "px"; });
      return groups;
    };
    this.entries = function () { return all; };
  }

  // The entries of a parsed document, built in slices.
  function buildAll(listName, games) {
    var builder = new Builder(listName), slicer = new Slicer(), i = 0;
    function run() {
      while (i < games.titles.length) {
        builder.add(games.titles[i], games.places[i]);
        ++i;
        var pause = i % 64 === 0 && slicer.pause();
        if (pause) return pause.then(run);
      }
      return { count: i, addresses: games.addresses, groups: builder.groups(), entries: builder.entries() };
    }
    return run();
  }

  // Shows a list at once. `shown` null: the file could not be read.
  function draw(listName, shown) {
    var list = document.getElementById(listName + "-list"), groups = shown ? shown.groups : [];
    hideTip();
    Array.prototype.forEach.call(list.children, function (g) { sight.unobserve(g); });
    list.replaceChildren.apply(list, groups);
    groups.forEach(function (g) { sight.observe(g); });
    shownAddresses[listName] = shown ? shown.addresses : [];
    searchable[listName] = shown ? { entries: shown.entries, finder: new Finder(shown.entries.keys) } : null;
    search(listName);
    document.getElementById(listName + "-hint").hidden = !shown || shown.count > 0;
    document.getElementById(listName + "-unreadable").hidden = !!shown;
    return shown ? shown.count : 0;
  }

  // Reloads are drawn in the order they were asked for, one list at a time.
  var queue = {};
  LISTS.forEach(function (name) {
    queue[name] = Promise.resolve();
    listen(name);
  });

  // Reloads one list from its file and redraws it. Never throws: a missing
  // or unreadable file shows the list empty, saying so. The promise
  // resolves with the number of entries shown once the list is drawn.
  window.get_xml = function (fileName, listName) {
    if (LISTS.indexOf(listName) < 0 || typeof fileName !== "string") return Promise.resolve(0);
    var done = queue[listName].then(function () {
      return load(fileName, listName).catch(function () { return null; });
    }).then(function (shown) {
      return draw(listName, shown);
    }).catch(function () { return 0; });
    queue[listName] = done;
    return done;
  };

  LISTS.forEach(function (name) { window.get_xml(name + ".xml", name); });
})();
