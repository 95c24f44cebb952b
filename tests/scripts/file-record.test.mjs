// The tab helper's record of the files a frame's movies fetched
// (resources/scripts/file-record.js): which are told, in what reports.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { FileRecord, MAX_FILES, MAX_ADDRESS, BATCH } = require("../../resources/scripts/file-record.js");

test("what the page world tells is taken once, in its form and within bounds", () => {
  const cases = [
    ["a file", "1 http://h/a.xml", true],
    ["the same file again", "2 http://h/a.xml", false],
    ["another", "3 http://h/b.xml", true],
    ["no number", "http://h/c.xml", false],
    ["a number too long", "1234567890 http://h/c.xml", false],
    ["no address", "4 ", false],
    ["two spaces", "4  http://h/c.xml", true],  // the address is " http://h/c.xml": the program judges it
    ["not a string", 5, false],
    ["an address at the bound", "6 " + "a".repeat(MAX_ADDRESS), true],
    ["an address over the bound", "7 " + "b".repeat(MAX_ADDRESS + 1), false],
  ];
  const r = new FileRecord();
  for (const [what, detail, news] of cases) assert.equal(r.take(detail), news, what);
  const report = r.report("1-2", true, ["http://h/m.swf"]);
  assert.deepEqual(report.files.map((f) => f[0]), [1, 3, 4, 6]);
  assert.deepEqual(report.files[0], [1, "http://h/a.xml"]);
  assert.equal(report.overflow, false);
});

test("reports come in batches, each file once, and tell of files left out", () => {
  const r = new FileRecord(), movies = ["http://h/m.swf"];
  for (let i = 0; i < MAX_FILES; ++i) assert.equal(r.take(`${i + 1} http://h/${i}`), true);
  // The first file over the bound is news, the later ones not.
  assert.equal(r.take(`${MAX_FILES + 1} http://h/more`), true);
  assert.equal(r.take(`${MAX_FILES + 2} http://h/more2`), false);
  const reports = [];
  while (r.waiting()) reports.push(r.report("9-9", false, movies));
  assert.equal(reports.length, Math.ceil(MAX_FILES / BATCH));
  for (const m of reports) {
    assert.deepEqual(Object.keys(m).sort(), ["files", "frame", "movies", "overflow", "top", "type"]);
    assert.equal(m.type, "files");
    assert.equal(m.frame, "9-9");
    assert.equal(m.top, false);
    assert.equal(m.overflow, true);
    assert.ok(m.files.length <= BATCH);
    assert.notEqual(m.movies, movies, "a copy, not the helper's own list");
  }
  const told = reports.flatMap((m) => m.files.map((f) => f[1]));
  assert.equal(new Set(told).size, MAX_FILES);
  // Once all are told, a report still says the frame's movies and the overflow.
  assert.deepEqual(r.report("9-9", false, movies).files, []);
});
