/*
 * Assembles ActionScript 1 bytecode for a stack machine, as byte strings joined with +. Operands
 * come before the action that consumes them, so an expression leaves its value on the stack for
 * whatever is appended next, while SetVar and SetMember consume theirs and leave nothing. Every
 * action is written by Code::Record, and literals reach it through Push.
 */
#include "tests/support/Avm1.h"

#include "tests/support/SwfBits.h"

namespace avm1 {
namespace {

enum Action : std::uint8_t {
  kStop = 0x07,
  kMultiply = 0x0C,
  kPop = 0x17,
  kGetVariable = 0x1C,
  kSetVariable = 0x1D,
  kCallFunction = 0x3D,
  kNewObject = 0x40,
  kAdd2 = 0x47,
  kToNumber = 0x4A,
  kGetMember = 0x4E,
  kSetMember = 0x4F,
  kCallMethod = 0x52,
  kBitOr = 0x61,
  kPush = 0x96,
  kGetUrl2 = 0x9A,
  kDefineFunction = 0x9B,
};

// GetURL2's flags: the method in the low bits (0: send no variables), then
// these two.
constexpr std::uint8_t kLoadTarget = 0x40, kLoadVariables = 0x80;

// One value of ActionPush: its type, then its bytes.
Code Push(std::uint8_t type, const std::string& value) {
  return Code::Record(kPush, std::string(1, char(type)) + value);
}

// The arguments of a call, last first, and their count.
Code Arguments(const std::vector<Code>& args) {
  Code c;
  for (auto a = args.rbegin(); a != args.rend(); ++a) c += *a;
  // The count ends up above the arguments, since the player must pop it to know how many follow.
  return c + Int(static_cast<int>(args.size()));
}

Code GetUrl2(const Code& url, const Code& target, std::uint8_t flags) {
  return url + target + Code::Record(kGetUrl2, std::string(1, char(flags)));
}

}  // namespace

Code Code::Record(std::uint8_t action, const std::string& payload) {
  Code c;
  c.bytes_ += static_cast<char>(action);
  // Only codes from 0x80 up have a length and payload; for lower ones the payload is dropped, as
  // the player would run its bytes as actions. The length has 16 bits, so a payload must stay
  // below 65536 bytes.
  if (action >= 0x80) {
    AppendU16(c.bytes_, static_cast<unsigned>(payload.size()));
    c.bytes_ += payload;
  }
  return c;
}

// The zero byte ends the string for the player, so a zero inside s would cut it short.
Code Str(const std::string& s) { return Push(0, s + '\0'); }

Code Int(int n) {
  std::string v;
  // Negative numbers go out as two's complement: -1 becomes 0xFFFFFFFF.
  AppendU32(v, static_cast<std::uint32_t>(n));
  return Push(7, v);
}

Code Bool(bool b) { return Push(5, std::string(1, b ? '\1' : '\0')); }

Code Var(const std::string& name) { return Str(name) + Code::Record(kGetVariable); }

Code Member(const Code& object, const std::string& name) { return object + Str(name) + Code::Record(kGetMember); }

Code Add(const Code& a, const Code& b) { return a + b + Code::Record(kAdd2); }
Code Multiply(const Code& a, const Code& b) { return a + b + Code::Record(kMultiply); }
Code BitOr(const Code& a, const Code& b) { return a + b + Code::Record(kBitOr); }
Code ToNumber(const Code& a) { return a + Code::Record(kToNumber); }

// For f(1, 2) the pushes are 2, 1, the count 2, then "f", so the name is popped first.
Code Call(const std::string& function, const std::vector<Code>& args) {
  return Arguments(args) + Str(function) + Code::Record(kCallFunction);
}

Code CallMethod(const Code& object, const std::string& method, const std::vector<Code>& args) {
  return Arguments(args) + object + Str(method) + Code::Record(kCallMethod);
}

Code New(const std::string& constructor, const std::vector<Code>& args) {
  return Arguments(args) + Str(constructor) + Code::Record(kNewObject);
}

Code Function(const std::vector<std::string>& params, const Code& body) {
  std::string head(1, '\0');  // no name: the function stays on the stack
  AppendU16(head, static_cast<unsigned>(params.size()));
  for (const auto& p : params) head += p + '\0';
  // The body follows the record and isn't part of its length. With parameters a and b and a
  // 10-byte body, the payload is 1 + 2 + 2 + 2 + 2 = 9 bytes, and this field holds 10.
  AppendU16(head, static_cast<unsigned>(body.bytes().size()));
  return Code::Record(kDefineFunction, head) + body;
}

Code SetVar(const std::string& name, const Code& value) { return Str(name) + value + Code::Record(kSetVariable); }

Code SetMember(const Code& object, const std::string& name, const Code& value) {
  return object + Str(name) + value + Code::Record(kSetMember);
}

// A call leaves its result even when nobody wants it; popping it keeps the stack level between
// statements.
Code Discard(const Code& value) { return value + Code::Record(kPop); }

Code Stop() { return Code::Record(kStop); }

Code LoadMovie(const Code& url, const Code& target) { return GetUrl2(url, target, kLoadTarget); }

Code LoadVariables(const Code& url, const Code& target) {
  return GetUrl2(url, target, kLoadTarget | kLoadVariables);
}

}  // namespace avm1
