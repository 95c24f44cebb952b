// The side page's list scanner (Data/pages/listscan.js) outside the engine:
// what it takes from a list file of the plain form the program writes, and
// that anything else goes to the document parser (null).
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { Scanner, PENDING_LIMIT } = require("../../Data/pages/listscan.js");

const HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n';

// Scans `parts` as they would arrive; gives [titles, addresses, places] or null.
function scan(parts, sliceOver = () => false) {
  const titles = [], places = [];
  const scanner = new Scanner({ add: (t, p) => { titles.push(t); places.push(p); }, groups: () => [] });
  const slicer = { over: sliceOver };
  for (const part of parts) {
    scanner.feed(part);
    while (scanner.run(slicer)) { /* the next slice */ }
  }
  const done = scanner.finish();
  if (done === null) return null;
  assert.equal(done.count, titles.length);
  return [titles, done.addresses, places];
}

const taken = [
  ["an empty list", HEAD + "<games/>", [[], [], []]],
  ["an empty list with its end tag", HEAD + "<games>\n</games>\n", [[], [], []]],
  ["no declaration", "<games><item><txt>a</txt><url>http://x/</url></item></games>", [["a"], ["http://x/"], [0]]],
  ["two entries in file order", HEAD + "<games>\n  <item><txt>one</txt><url>http://a/</url></item>\n" +
     "  <item><txt>two</txt><url>http://b/</url></item>\n</games>", [["one", "two"], ["http://a/", "http://b/"], [0, 1]]],
  ["a title without an address", HEAD + "<games><item><txt>t</txt></item></games>", [["t"], [""], [0]]],
  ["empty elements", HEAD + "<games><item><txt/><url/></item></games>", [[""], [""], [0]]],
  ["blank text is layout", HEAD + "<games><item><txt> \n\t</txt><url>u</url></item></games>", [[""], ["u"], [0]]],
  ["text keeps its spaces", HEAD + "<games><item><txt> a  b</txt><url>u</url></item></games>", [[" a  b"], ["u"], [0]]],
  ["CDATA as it stands", HEAD + "<games><item><txt><![CDATA[<b>粗体</b> & 中文]]></txt><url>u</url></item></games>",
   [["<b>粗体</b> & 中文"], ["u"], [0]]],
  ["references resolved", HEAD + "<games><item><txt>&lt;i&gt; &amp; &#x41;&#66;&quot;&apos;</txt><url>u</url></item></games>",
   [["<i> & AB\"'"], ["u"], [0]]],
  ["any child names", HEAD + "<list><g><a>x</a><b>y</b></g></list>", [["x"], ["y"], [0]]],
];

const refused = [
  ["a comment", HEAD + "<games><!-- c --><item><txt>a</txt></item></games>"],
  ["a processing instruction", HEAD + "<games><?pi x?><item><txt>a</txt></item></games>"],
  ["an attribute on the root", HEAD + '<games a="1"><item><txt>a</txt></item></games>'],
  ["an attribute on an entry", HEAD + '<games><item a="1"><txt>a</txt></item></games>'],
  ["a wrong end tag of an entry", HEAD + "<games><item><txt>a</txt></items></games>"],
  ["a wrong end tag of a child", HEAD + "<games><item><txt>a</tx></item></games>"],
  ["a wrong end tag of the root", HEAD + "<games><item><txt>a</txt></item></list>"],
  ["an unknown entity", HEAD + "<games><item><txt>&nbsp;</txt></item></games>"],
  ["a bare ampersand", HEAD + "<games><item><txt>a & b</txt></item></games>"],
  ["a reference to no character", HEAD + "<games><item><txt>&#0;</txt></item></games>"],
  ["a carriage return", HEAD + "<games><item><txt>a\rb</txt></item></games>"],
  ["]]> in text", HEAD + "<games><item><txt>a]]>b</txt></item></games>"],
  ["three children", HEAD + "<games><item><a>1</a><b>2</b><c>3</c></item></games>"],
  ["a nested element", HEAD + "<games><item><txt><b>a</b></txt></item></games>"],
  ["text after the root", HEAD + "<games/>x"],
  ["no end of the root", HEAD + "<games><item><txt>a</txt></item>"],
  ["a document type", '<!DOCTYPE games [<!ENTITY e "x">]><games><item><txt>&e;</txt></item></games>'],
  ["another XML version", '<?xml version="1.1"?><games/>'],
];

test("the scanner takes the plain form as the document parser reads it", () => {
  for (const [name, text, want] of taken) assert.deepEqual(scan([text]), want, name);
});

test("the scanner leaves anything else to the document parser", () => {
  for (const [name, text] of refused) assert.equal(scan([text]), null, name);
});

test("a file gives the same in any pieces and in any slices", () => {
  for (const [name, text, want] of taken) {
    for (const size of [1, 3, 7, 64]) {
      const parts = [];
      for (let i = 0; i < text.length; i += size) parts.push(text.slice(i, i + size));
      let runs = 0;
      assert.deepEqual(scan(parts, () => ++runs % 2 === 0), want, `${name} in pieces of ${size}`);
    }
  }
});

test("the scanner gives up on what cannot be an entry of the plain form", () => {
  const long = HEAD + "<games><item><txt>" + "a".repeat(PENDING_LIMIT + 1);
  assert.equal(scan([long, "</txt></item></games>"]), null);
  const many = HEAD + "<games>" + "<item><txt>t</txt><url>u</url></item>".repeat(1000) + "</games>";
  const got = scan([many], () => true);
  assert.equal(got[0].length, 1000);
  assert.deepEqual(got[2].slice(-2), [998, 999]);
});
