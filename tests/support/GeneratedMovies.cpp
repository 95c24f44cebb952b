/*
 * Builds whole SWF movies, and the XML one of them reads, as byte strings. The C++ code here only
 * assembles scripts; loading, counting and drawing happen later, when a player runs frame 1.
 * Scripts pass data through variables such as `xml`, `so` and `w`, so a statement that sets one
 * must come before those that read it. ParentMovie and GameMovie share ParentScript, and GameMovie
 * appends its counter bar and box to it.
 */
#include "tests/support/GeneratedMovies.h"

#include <initializer_list>
#include <utility>

#include "tests/support/Avm1.h"

using namespace avm1;

namespace {

// Version 8: images by loadMovie and the drawing API need it.
constexpr int kVersion = 8;

SwfMovie Movie(int width, int height, Rgb background) {
  SwfMovie m(kVersion, width, height);
  // The SWF format wants FileAttributes as the first tag from version 8 on, so it goes in before
  // everything else.
  m.FileAttributes().Background(background);
  return m;
}

// parent.createEmptyMovieClip(name, depth), kept in the variable `name`.
Code NewClip(const Code& parent, const std::string& name, int depth) {
  // A depth holds one clip, and creating another there replaces the first. In GameMovie the
  // holders take 1 and 2, `drawn` 3, `bar` 4 and `box` 5.
  return SetVar(name, CallMethod(parent, "createEmptyMovieClip", {Str(name), Int(depth)}));
}

// clip.beginFill(colour), a closed path round (x0, y0)-(x1, y1), endFill().
Code FillRectangle(const Code& clip, const Code& colour, const Code& x0, const Code& y0, const Code& x1,
                   const Code& y1) {
  // The arguments are code, not values: x0 and y0 are evaluated again at each corner, so they
  // should be expressions without side effects.
  Code c = Discard(CallMethod(clip, "beginFill", {colour})) + Discard(CallMethod(clip, "moveTo", {x0, y0}));
  for (const auto& [x, y] : std::initializer_list<std::pair<Code, Code>>{{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
    c += Discard(CallMethod(clip, "lineTo", {x, y}));
  return c + Discard(CallMethod(clip, "endFill", {}));
}

// A clip at (x, y) of _root holding a clip `slot` that loads `address`
// (loading replaces the slot, the holder keeps the place).
Code LoadInto(const std::string& holder, int depth, int x, int y, const std::string& address) {
  // NewClip has to run first, since the later statements find the holder through the variable it
  // sets. The load target is a path in text, such as "childHolder.slot".
  return NewClip(Var("_root"), holder, depth) + SetMember(Var(holder), "_x", Int(x)) +
         SetMember(Var(holder), "_y", Int(y)) +
         Discard(CallMethod(Var(holder), "createEmptyMovieClip", {Str("slot"), Int(1)})) +
         LoadMovie(Str(address), Str(holder + ".slot"));
}

}  // namespace

std::string ChildMovie(Rgb fill) {
  // The 200 by 200 size matches the region that ParentScript leaves for the child, left of the
  // image's region at x = 200.
  return Movie(200, 200, {0, 0, 0}).Rectangle(1, 10, 10, 180, 180, fill).Place(1, 1).ShowFrame().Bytes();
}

namespace {

// The parent's script: its three files loaded into their regions.
Code ParentScript(const std::string& childAddress, const std::string& imageAddress, const std::string& xmlAddress) {
  using namespace parent_movie;
  // In onLoad: the rectangle the XML's first element gives.
  const Code rect = Member(Member(Var("xml"), "firstChild"), "attributes");
  // Runs only once the XML has arrived. Attributes are strings, so each is converted before Add:
  // "10" and "30" would otherwise join to "1030" instead of giving 40.
  const Code onLoad = SetVar("x0", ToNumber(Member(rect, "x"))) + SetVar("y0", ToNumber(Member(rect, "y"))) +
                      SetVar("x1", Add(Var("x0"), ToNumber(Member(rect, "w")))) +
                      SetVar("y1", Add(Var("y0"), ToNumber(Member(rect, "h")))) +
                      NewClip(Var("_root"), "drawn", 3) +
                      FillRectangle(Var("drawn"), Call("parseInt", {Member(rect, "colour"), Int(16)}), Var("x0"),
                                    Var("y0"), Var("x1"), Var("y1"));
  // Centres the image in its 200 by 200 region: a size of 120 would give an inset of 40 and put
  // the holder at (240, 40).
  const int inset = (200 - kImageSize) / 2;
  // ignoreWhite and onLoad are set before load starts. Without ignoreWhite, the line break after
  // the XML declaration could become firstChild in place of the rect element.
  return Stop() + LoadInto("childHolder", 1, 0, 0, childAddress) +
         LoadInto("imageHolder", 2, 200 + inset, inset, imageAddress) + SetVar("xml", New("XML", {})) +
         SetMember(Var("xml"), "ignoreWhite", Bool(true)) + SetMember(Var("xml"), "onLoad", Function({"ok"}, onLoad)) +
         Discard(CallMethod(Var("xml"), "load", {Str(xmlAddress)}));
}

}  // namespace

std::string ParentMovie(const std::string& childAddress, const std::string& imageAddress,
                        const std::string& xmlAddress) {
  using namespace parent_movie;
  return Movie(kWidth, kHeight, kBackground)
      .Actions(ParentScript(childAddress, imageAddress, xmlAddress))
      .ShowFrame()
      .Bytes();
}

std::string GameMovie(const std::string& childAddress, const std::string& imageAddress,
                      const std::string& xmlAddress) {
  using namespace game_movie;
  // This is an expression that reads the stored count each time it runs, not a saved number. Its
  // use in `w` comes after the SetMember and so sees the raised count: a stored 2 becomes 3, and
  // the bar is 3 * kStep wide.
  const Code count = Member(Member(Var("so"), "data"), "count");
  const Code counter =
      SetVar("so", CallMethod(Var("SharedObject"), "getLocal", {Str("counter")})) +
      SetMember(Member(Var("so"), "data"), "count", Add(BitOr(count, Int(0)), Int(1))) +
      Discard(CallMethod(Var("so"), "flush", {})) + SetVar("w", Multiply(count, Int(kStep))) +
      NewClip(Var("_root"), "bar", 4) +
      FillRectangle(Var("bar"), Int(kBar.Number()), Int(0), Int(kBarTop), Var("w"), Int(kBarTop + kBarHeight));
  // A clip of its own: a shape placed on the timeline is no object scripts
  // can move.
  const Code placed = NewClip(Var("_root"), "box", 5) +
                      FillRectangle(Var("box"), Int(kBoxFill.Number()), Int(0), Int(0), Int(kBox), Int(kBox)) +
                      SetMember(Var("box"), "_x", ToNumber(Member(Var("_root"), "x"))) +
                      SetMember(Var("box"), "_y", ToNumber(Member(Var("_root"), "y")));
  // ParentScript's onLoad writes x0 and y0, not x and y, so it leaves alone the `_root` variables
  // that place the box.
  return Movie(kWidth, kHeight, kBackground)
      .Actions(ParentScript(childAddress, imageAddress, xmlAddress) + counter + placed)
      .ShowFrame()
      .Bytes();
}

std::string RectangleXml(int x, int y, int width, int height, Rgb fill) {
  // The attribute names must match those ParentScript reads. The colour goes without the first
  // character of Hex(), because parseInt with base 16 expects bare digits: "ff8000" gives
  // 16744448.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rect x=\"" + std::to_string(x) + "\" y=\"" +
         std::to_string(y) + "\" w=\"" + std::to_string(width) + "\" h=\"" + std::to_string(height) +
         "\" colour=\"" + fill.Hex().substr(1) + "\"/>\n";
}

std::string FlashVarsMovie() {
  using namespace flashvars_movie;
  // The name in Var("box") must match the one given to Place below. x and y are read from `_root`,
  // where a player puts the variables passed to the movie.
  const Code script = Stop() + SetMember(Var("box"), "_x", ToNumber(Member(Var("_root"), "x"))) +
                      SetMember(Var("box"), "_y", ToNumber(Member(Var("_root"), "y")));
  return Movie(kWidth, kHeight, kBackground)
      .Rectangle(1, 0, 0, kBox, kBox, kFill)
      .Place(1, 1, 0, 0, "box")
      .Actions(script)
      .ShowFrame()
      .Bytes();
}

std::string CounterMovie() {
  using namespace counter_movie;
  // As in GameMovie, `count` is read afresh at each use, so the bar's width follows the new count:
  // kStep on a first start, 2 * kStep on the next if the shared object was kept.
  const Code count = Member(Member(Var("so"), "data"), "count");
  const Code script =
      Stop() + SetVar("so", CallMethod(Var("SharedObject"), "getLocal", {Str("counter")})) +
      // A first start finds no count: undefined | 0 is 0.
      SetMember(Member(Var("so"), "data"), "count", Add(BitOr(count, Int(0)), Int(1))) +
      Discard(CallMethod(Var("so"), "flush", {})) + SetVar("w", Multiply(count, Int(kStep))) +
      NewClip(Var("_root"), "bar", 1) +
      FillRectangle(Var("bar"), Int(kFill.Number()), Int(0), Int(kInset), Var("w"), Int(kHeight - kInset));
  return Movie(kWidth, kHeight, kBackground).Actions(script).ShowFrame().Bytes();
}

std::string LoadingMovie(const std::vector<std::string>& addresses, Rgb background) {
  // With no addresses the script is just Stop. Otherwise the requests start in the order of the
  // list, but loadVariables does not wait, so the answers may arrive in another order.
  Code script = Stop();
  for (const auto& a : addresses) script += LoadVariables(Str(a), Str("_root"));
  return Movie(100, 100, background).Actions(script).ShowFrame().Bytes();
}
