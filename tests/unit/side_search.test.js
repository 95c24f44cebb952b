// The side page's search (Data/pages/side_search.js) under Node's test
// runner: the folded keys, the words of a query, and what a list's finder
// gives as one types, narrows and widens.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");

const search = require(path.join(__dirname, "..", "..", "Data", "pages", "side_search.js"));

test("texts fold to one key whatever their case and width", () => {
  const cases = [
    ["abc", "abc"],
    ["ABC", "abc"],
    ["ＡＢＣ", "abc"],      // full-width Latin
    ["ａｂｃ１２３", "abc123"],
    ["ｶﾞﾒ", "ガメ"],         // half-width kana
    ["小游戏", "小游戏"],     // Chinese stays as it is
    ["小游戏 ABC", "小游戏 abc"],
    ["小游戏ＡＢＣ", "小游戏abc"],
    ["\u3400\u4DBF\u4E00\u9FFF", "\u3400\u4DBF\u4E00\u9FFF"],
    ["\uF900\uFA0B", "\u8C48\u5ED3"],  // compatibility ideographs: their unified ones
    ["⼀", "一"],              // a Kangxi radical: the ideograph
    ["坦克　大战", "坦克 大战"],  // the ideographic space
    ["Straße", "strasse"],   // full case folding
    ["ΣΊΣΥΦΟΣ", "σίσυφοσ"],  // and the Greek final sigma
    ["σίσυφος", "σίσυφοσ"],
    ["ﬁre", "fire"],          // a ligature
    ["Ⅻ", "xii"],
    ["e\u0301", "\u00e9"],    // composed
    ["", ""],
  ];
  for (const [text, key] of cases) assert.equal(search.fold(text), key, text);
});

test("a query's words are folded, parted by white space of any width, each once, longest first", () => {
  assert.deepEqual(search.words("  Ab　ｃｄｅ ab\t"), ["cde", "ab"]);
  assert.deepEqual(search.words(""), []);
  assert.deepEqual(search.words(" \u3000 "), []);
});

const titles = [
  "坦克大战", "小游戏 ABC", "abc 冒险", "ＡＢＣ全角", "Straße Racer", "超级玛丽", "坦克 2", "Space Tank",
  "tank", "泡泡龙", "", "小小 abcd", "Σίσυφος",
];

function finder() {
  return new search.Finder(titles.map(search.fold));
}

function shown(indexes) {
  return indexes === null ? null : indexes.map((i) => titles[i]);
}

test("entries whose title holds every word show, in list order", () => {
  const cases = [
    ["abc", ["小游戏 ABC", "abc 冒险", "ＡＢＣ全角", "小小 abcd"]],
    ["ＡＢＣ", ["小游戏 ABC", "abc 冒险", "ＡＢＣ全角", "小小 abcd"]],
    ["坦克", ["坦克大战", "坦克 2"]],
    ["TANK", ["Space Tank", "tank"]],
    ["小 abc", ["小游戏 ABC", "小小 abcd"]],
    ["abc 小", ["小游戏 ABC", "小小 abcd"]],
    ["strasse", ["Straße Racer"]],
    // Typed so far, a Greek word ends in a sigma that is not final in it.
    ["ΣΊΣ", ["Σίσυφος"]],
    ["STRASSE", ["Straße Racer"]],
    ["大战 坦克", ["坦克大战"]],
    ["没有", []],
    ["", null],
    ["　 ", null],
  ];
  for (const [query, expected] of cases) assert.deepEqual(shown(finder().find(query)), expected, query);
});

test("typing letter by letter, deleting and changing words give what a fresh search gives", () => {
  const typed = ["a", "ab", "abc", "abc ", "abc 小", "abc 小游", "abc 小", "abc", "ab", "x", "", "坦", "坦克",
                 "坦克 2", "坦克", "T", "Ta", "Tan", "tank", "ank", "nk"];
  const f = finder();
  for (const query of typed) assert.deepEqual(f.find(query), finder().find(query), query);
});

test("many lists and queries agree with a search of every entry", () => {
  // A fixed sequence of pseudo-random lists and queries.
  let seed = 12345;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const letters = ["a", "B", "ａ", "Ｂ", "小", "游", "戏", " ", "ß", "ss"];
  const word = (n) => Array.from({ length: n }, () => letters[next(letters.length)]).join("");
  for (let round = 0; round < 50; ++round) {
    const list = Array.from({ length: 200 }, () => word(1 + next(8)));
    const keys = list.map(search.fold);
    const f = new search.Finder(keys);
    let query = "";
    for (let step = 0; step < 30; ++step) {
      query = next(3) === 0 ? query.slice(0, -1) : query + letters[next(letters.length)];
      const ws = search.words(query);
      const expected = ws.length ? keys.flatMap((k, i) => (ws.every((w) => k.includes(w)) ? [i] : [])) : null;
      assert.deepEqual(f.find(query), expected, JSON.stringify(query));
    }
  }
});
