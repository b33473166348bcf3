// The symbols of a level map: for each, what it places, how the level's
// floor, rooms and dangers treat it, and what a level designer calls it.
// The loader, the lint, the solver, the level generator and the contact
// sheet all read this one table; a new kind of thing is one row here (and its
// template, picture and behaviour in GameEnts).
#ifndef GAME_MAPSYMBOLS_H
#define GAME_MAPSYMBOLS_H

// Traits of a symbol, bits of MapSymbol.traits.
enum MapTrait {
  MapTrait_Floor = 1,     // a floor tile is laid under the cell
  MapTrait_Wall = 2,      // a solid piece: it closes rooms and nobody stands on it
  MapTrait_Passable = 4,  // the player may stand there and live, once every pit is filled
  MapTrait_Hazard = 8,    // kills, itself or by its arrows: it must show before it is reached
  MapTrait_Watched = 16   // the lint checks that it is not hidden under other sprites
};

// What the second character of the cell means.
enum MapParam {
  MapParam_None = 0,
  MapParam_SavePoint = 1  // the save point's number, a digit (S1, S2...)
};

typedef struct {
  char sym;          // the cell's first character
  const char* tmpl;  // the template placed (GameEnts_Template name); null: floor only
  int kind;          // the template's EntityType; -1 for none
  unsigned traits;   // MapTrait bits
  const char* name;  // what a designer calls it, in the lint's findings
  MapParam param;
  int aim[2];  // the direction a shooter fires, in cells; (0, 0) for the rest
} MapSymbol;

// The row of symbol c; null for a blank or a character that is no symbol.
const MapSymbol* MapSymbol_Of(char c);

// 1 when c is a symbol with every trait of `traits`, else 0.
int MapSymbol_Has(char c, unsigned traits);

// Every row, in the order the level design guide lists them; *n receives their count.
const MapSymbol* MapSymbol_All(int* n);

#endif
