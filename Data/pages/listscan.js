"use strict";
// The scanner of the side page's list files (left.js), apart so that it can
// be tested outside the engine: in the page it is window.OrvixListScan, in
// Node the module's exports.
(function (root, make) {
  if (typeof module === "object" && module.exports) module.exports = make();
  else root.OrvixListScan = make();
})(this, function () {
  // The lists as the program writes them are read by a scanner that works
  // in slices (a parser of the whole document would hold the process for
  // as long as a large list takes). It accepts only a plain subset of XML:
  // a declaration, a root without attributes, entries of one or two
  // children holding text or one CDATA section, white space between. For
  // those it gives what the document parser gives; anything else (comments,
  // attributes, entities of a DTD, carriage returns...) gives null and goes
  // to the document parser.
  var NAME = "[A-Za-z_][A-Za-z0-9_.-]*", S = "[ \\t\\n]";
  var QUOTED_ENC = "(?:\"[A-Za-z][A-Za-z0-9._-]*\"|'[A-Za-z][A-Za-z0-9._-]*')";
  var HEAD = new RegExp("^(?:<\\?xml" + S + "+version" + S + "*=" + S + "*(?:\"1\\.0\"|'1\\.0')(?:" + S +
                        "+encoding" + S + "*=" + S + "*" + QUOTED_ENC + ")?(?:" + S + "+standalone" + S + "*=" +
                        S + "*(?:\"(?:yes|no)\"|'(?:yes|no)'))?" + S + "*\\?>)?" + S + "*<(" + NAME + ")" + S +
                        "*(/?)>", "y");
  // Characters XML does not allow (carriage returns, which a parser turns
  // into line feeds, with them) are in no part of it.
  var VALUE = "(<!\\[CDATA\\[[\\t\\n\\u0020-\\uFFFD]*?\\]\\]>|[^<\\x00-\\x08\\x0B-\\x1F\\uFFFE\\uFFFF]*)";
  // An entry's names are captured with their end tags' names and compared
  // afterwards (a back reference would keep the engine from compiling it).
  var CHILD = "(?:<(" + NAME + ")" + S + "*>" + VALUE + "</(" + NAME + ")" + S + "*>|<(" + NAME + ")" + S + "*/>)";
  var ENTRY = new RegExp(S + "*<(" + NAME + ")" + S + "*>" + S + "*" + CHILD + S + "*" + CHILD + "?" + S + "*</(" +
                         NAME + ")" + S + "*>", "y");
  var BAD_REF = /&(?!(?:lt|gt|amp|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)/;
  var SPECIAL = /[&\]]/, BLANK = /^[ \t\n\r]*$/;
  var NAMED = { lt: "<", gt: ">", amp: "&", quot: "\"", apos: "'" };
  var FAIL = {};

  function isXmlChar(c) {
    return c === 0x9 || c === 0xA || c === 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
  }
  // The data of a child's content (undefined: an empty element): CDATA as
  // it stands, text with its references resolved and dropped when blank.
  function valueData(raw) {
    if (raw === undefined || raw === "") return "";
    if (raw.charCodeAt(0) === 60) {  // "<": one CDATA section
      var data = raw.slice(9, -3);
      if (data.indexOf("]]>") >= 0) throw FAIL;
      return data;
    }
    var text = raw;
    if (SPECIAL.test(raw)) {
      if (raw.indexOf("]]>") >= 0 || BAD_REF.test(raw)) throw FAIL;
      text = raw.replace(/&(#x[0-9A-Fa-f]+|#[0-9]+|[a-z]+);/g, function (m, ref) {
        if (ref.charAt(0) !== "#") return NAMED[ref];
        var code = ref.charAt(1) === "x" ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
        if (!isXmlChar(code)) throw FAIL;
        return String.fromCodePoint(code);
      });
    }
    var first = text.charCodeAt(0);
    return (first === 32 || first === 9 || first === 10 || first === 13) && BLANK.test(text) ? "" : text;
  }

  // Reads the text as it arrives. An entry cut by the end of what has come
  // so far matches only once its end has come; what has not matched waits
  // for more, up to a bound beyond which no entry of the plain form is
  // that long and the scanner gives up.
  var PENDING_LIMIT = 1 << 20;
  var ENTRY_START = new RegExp(S + "*(?:<[A-Za-z_/]|<?$)", "y");
  // Each entry taken goes to `builder` at once.
  function Scanner(builder) {
    var pending = "", pos = 0, root = null, closed = false, failed = false, titles = [], addresses = [];
    this.feed = function (text) {
      if (!failed) pending = pos ? pending.slice(pos) + text : pending + text;
      pos = 0;
    };
    // Takes the entries that have come, within `slicer`'s slice; true when
    // the slice ended first and there is more to take.
    this.run = function (slicer) {
      if (failed) return false;
      if (root === null) {
        HEAD.lastIndex = 0;
        var head = HEAD.exec(pending);
        if (!head) {
          failed = pending.length > PENDING_LIMIT;
          return false;
        }
        root = head[1];
        closed = !!head[2];
        pos = HEAD.lastIndex;
      }
      try {
        while (!closed) {
          ENTRY.lastIndex = pos;
          var m = ENTRY.exec(pending);
          if (!m) break;
          if (m[1] !== m[10] || m[2] !== m[4] || (m[6] !== undefined && m[6] !== m[8])) throw FAIL;
          pos = ENTRY.lastIndex;
          var title = valueData(m[3]);
          titles.push(title);
          addresses.push(valueData(m[7]));
          // Every child is an entry here: its place is its number.
          builder.add(title, titles.length - 1);
          if (titles.length % 64 === 0 && slicer.over()) return true;
        }
      } catch (e) {
        if (e !== FAIL) throw e;
        failed = true;
        return false;
      }
      ENTRY_START.lastIndex = pos;
      failed = pending.length - pos > PENDING_LIMIT || !ENTRY_START.test(pending);
      return false;
    };
    // What the whole text gave, or null when it is not of the plain form.
    this.finish = function () {
      if (failed || root === null) return null;
      var tail = new RegExp(closed ? S + "*$()" : S + "*</(" + NAME + ")" + S + "*>" + S + "*$", "y");
      tail.lastIndex = pos;
      var end = tail.exec(pending);
      if (!end || (!closed && end[1] !== root)) return null;
      return { count: titles.length, addresses: addresses, groups: builder.groups() };
    };
  }

  return { Scanner: Scanner, PENDING_LIMIT: PENDING_LIMIT };
});
