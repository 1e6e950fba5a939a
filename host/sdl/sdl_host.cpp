// NOT BUILT YET: placeholder until the window host lands.
#include "host/sdl/sdl_host.hpp"
namespace sg::host {
std::unique_ptr<machine::Host> open_sdl_host(machine::Machine&, const SdlOptions&, std::string& error) {
  error = "the window host is not built yet";
  return nullptr;
}
}  // namespace sg::host
