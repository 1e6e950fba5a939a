// Fatal errors of the services.
#include "platform/fatal.hpp"

namespace sg::platform {

// Gives each fault its fixed message and throws it as a FatalError, whose what() is that message
// and whose where names the service.
const char* fault_message(Fault fault) {
  switch (fault) {
    case Fault::IllegalFunctionCall:
      return "Illegal function call";
    case Fault::Overflow:
      return "Overflow";
    case Fault::OutOfMemory:
      return "Out of memory";
    case Fault::TypeMismatch:
      return "Type mismatch";
    case Fault::Break:
      return "*Break*";
  }
  // Reached only by a value outside the enumeration, since each named fault returns above.
  return "Internal error";
}

FatalError::FatalError(Fault f, std::string where_raised)
    : std::runtime_error(fault_message(f)), fault(f), where(std::move(where_raised)) {}

void raise_fault(Fault fault, std::string_view where) {
  throw FatalError(fault, std::string(where));
}

}  // namespace sg::platform
