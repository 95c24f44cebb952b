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
      var parts = [], scanner = new Scanner(new Builder(listName)), slicer = new Slicer();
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
            return scanner.finish() || buildAll(listName, parseDocument(parts.join("")));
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
      if (c.isIntersecting) placeEntries(c.target);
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

  // The address behind an entry element, from its place in the list.
  function addressOf(listName, li) {
    if (li.className !== listName) return null;
    var entries = li.parentNode, group = entries.parentNode;
    var at = Array.prototype.indexOf.call(group.parentNode.children, group) * GROUP +
             Array.prototype.indexOf.call(entries.children, li);
    return shownAddresses[listName][at];
  }

  // Tooltips and clicks go through the list, not through each entry.
  function listen(listName) {
    var list = document.getElementById(listName + "-list");
    list.addEventListener("mouseover", function (event) {
      var li = event.target, address = addressOf(listName, li);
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
    entry.className = listName;
    this.add = function (title, place) {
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
      return { count: i, addresses: games.addresses, groups: builder.groups() };
    }
    return run();
  }

  // Shows a list at once. `shown` null: the file could not be read.
  function draw(listName, shown) {
    var list = document.getElementById(listName + "-list"), groups = shown ? shown.groups : [];
    Array.prototype.forEach.call(list.children, function (g) { sight.unobserve(g); });
    list.replaceChildren.apply(list, groups);
    groups.forEach(function (g) { sight.observe(g); });
    shownAddresses[listName] = shown ? shown.addresses : [];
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
