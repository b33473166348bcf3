// Pictures of a whole level, drawn by the game's own drawing pass in tiles of
// the window and stitched, written as PNG.
#ifndef TOOLS_LEVELMAP_H
#define TOOLS_LEVELMAP_H

#include <vector>

// One picture: width x height pixels of red, green, blue bytes, top row first.
struct LevelMap_Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

// Builds the level in `fname` with the player at save point `point` (fixed
// seed, one world step so that the drawing order is the game's) and draws all
// of it, 32 pixels a cell: full = 0 with the lights as they are, 1 with
// everything at full light. Needs the window (GameLib_Init) and the catalogue
// (GameEnts_Init). 1 when drawn; 0 (line printed) when the file cannot be read.
int LevelMap_Draw(const char* fname, int point, int full, LevelMap_Picture* out);

// Writes the picture as a PNG file. 1 when written; 0 (line printed) otherwise.
int LevelMap_WritePng(const char* fname, const LevelMap_Picture& pic);

#endif
