// The executable's entry point; everything else lives in the game library.
// Depends on: main.
#include "game/main.h"

int main(int argc, char** argv) {
  return Main_Run(argc, argv);
}
