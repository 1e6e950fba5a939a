// The services' shared context.
#include "platform/platform.hpp"

namespace sg::platform {

Platform::Platform(machine::Machine& machine_in, machine::Host& host_in)
    : machine(machine_in), host(host_in) {
  start_screen(*this);
}

}  // namespace sg::platform
