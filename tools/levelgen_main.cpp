// levelgen: writes a large level map, the same for the same seed and size.
//
//   levelgen SEED COLS ROWS FILE       a level of COLS by ROWS cells
//   levelgen SEED -entities N FILE     the smallest square level of N entities or more
//
// Depends on: tools/levelgen.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tools/levelgen.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    printf(
        "usage: levelgen SEED COLS ROWS FILE\n"
        "       levelgen SEED -entities N FILE\n");
    return 2;
  }
  unsigned seed = (unsigned)strtoul(argv[1], nullptr, 10);
  std::string map;
  if (strcmp(argv[2], "-entities") == 0) {
    int side = 0;
    map = LevelGen_ForEntities(seed, atoi(argv[3]), &side);
  } else {
    map = LevelGen_Make(seed, atoi(argv[2]), atoi(argv[3]));
  }
  FILE* f = fopen(argv[4], "w");
  if (!f || fwrite(map.data(), 1, map.size(), f) != map.size() || fclose(f) != 0) {
    printf("levelgen: %s: cannot be written.\n", argv[4]);
    return 1;
  }
  printf("levelgen: %s: %d entities\n", argv[4], LevelGen_CountEntities(map));
  return 0;
}
