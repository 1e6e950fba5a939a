// skyward-guard: a missile-defence arcade game.
#include "app/run.hpp"

int main(int argc, char** argv) {
  return sg::app::run(argc, argv);
}
