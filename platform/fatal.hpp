// Fatal errors of the services: each ends the program with its message.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace sg::platform {

enum class Fault {
  IllegalFunctionCall,
  Overflow,
  OutOfMemory,
  TypeMismatch,
  Break,  // Ctrl+C in a typed entry: ends the program like a fault, with "*Break*"
};

// "Illegal function call", "Overflow", "Out of memory", "Type mismatch", "*Break*".
const char* fault_message(Fault fault);

struct FatalError : std::runtime_error {
  FatalError(Fault f, std::string where_raised);
  Fault fault;
  std::string where;  // the service that raised it, e.g. "locate"
};

// Raises the fault; the game flow never catches it, main reports it (report_fatal, screen.hpp).
[[noreturn]] void raise_fault(Fault fault, std::string_view where);

}  // namespace sg::platform
