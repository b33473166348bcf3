// The executable's entry point; everything else lives in the game library.
#include "game/main.h"

int main(int argc, char** argv) {
  return Main_Run(argc, argv);
}
