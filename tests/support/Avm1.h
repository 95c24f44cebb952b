#pragma once
// An assembler of ActionScript 1/2 byte code (AVM1 action records) for the
// frame scripts of generated movies. Each function gives the code of one
// expression or statement; `+` runs one after the other:
//
//   using namespace avm1;
//   Code c = SetVar("so", CallMethod(Var("SharedObject"), "getLocal", {Str("counter")})) +
//            Discard(CallMethod(Var("so"), "flush", {}));
//
// An expression leaves its value on the stack; a statement leaves nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace avm1 {

class Code {
 public:
  Code() = default;
  const std::string& bytes() const { return bytes_; }
  Code& operator+=(const Code& next) {
    bytes_ += next.bytes_;
    return *this;
  }
  friend Code operator+(Code a, const Code& b) { return a += b; }

  // One action record: its code, and for codes from 0x80 on its payload.
  static Code Record(std::uint8_t action, const std::string& payload = "");

 private:
  std::string bytes_;
};

// Values.
Code Str(const std::string& s);
Code Int(int n);
Code Bool(bool b);
Code Var(const std::string& name);                        // name
Code Member(const Code& object, const std::string& name);  // object.name

// Operators on numbers.
Code Add(const Code& a, const Code& b);       // a + b (Add2: strings join)
Code Multiply(const Code& a, const Code& b);  // a * b
Code BitOr(const Code& a, const Code& b);     // a | b (undefined | 0 is 0)
Code ToNumber(const Code& a);                 // Number(a)

// Calls; their result stays on the stack.
Code Call(const std::string& function, const std::vector<Code>& args);
Code CallMethod(const Code& object, const std::string& method, const std::vector<Code>& args);
Code New(const std::string& constructor, const std::vector<Code>& args);
// An anonymous function (DefineFunction) as a value.
Code Function(const std::vector<std::string>& params, const Code& body);

// Statements.
Code SetVar(const std::string& name, const Code& value);
Code SetMember(const Code& object, const std::string& name, const Code& value);
Code Discard(const Code& value);  // evaluates and drops (Pop)
Code Stop();
// loadMovie(url, target) and loadVariables(url, target) with a target clip
// path (GetURL2).
Code LoadMovie(const Code& url, const Code& target);
Code LoadVariables(const Code& url, const Code& target);

}  // namespace avm1
