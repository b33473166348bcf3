// The level loader on small map files written here: cells, floor tiles,
// save points and the player, line ends, short and missing rows, malformed
// sizes; and one map stepped until the player has pushed a barrel into a pit.
#include "tests/game_testkit.h"

#include "game/MapSymbols.h"

#include <string.h>

using testkit::World;
using testkit::WriteLevel;

static ::testing::Environment* const env =
    ::testing::AddGlobalTestEnvironment(new testkit::Environment);

namespace {

typedef std::vector<std::string> Names;

class GameMap : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::TagTemplates();
    testkit::ResetWorld();
  }
  // Builds `text` as level 0 with the player asked at `point`; returns the
  // loader's result and what it printed.
  int Build(const std::string& text, int point = 1, std::string* printed = nullptr) {
    WriteLevel(0, text);
    ::testing::internal::CaptureStdout();
    int ok = GameMap_CreateLevel(0, point);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return ok;
  }
};

// Maps without a save point are built all the same, then refused for play (-1).
TEST_F(GameMap, RowOfFiveCellsGetsEdgeTilesAndObjects) {
  ASSERT_EQ(Build("5 1\n# . B | . \n"), -1);
  EXPECT_EQ(World(), (Names{"floor_left@16,16", "column@16,16", "floor@48,16", "floor_right@80,16",
                            "barrel@80,16", "hole_spiked@112,16", "floor_center@144,16"}));
}

TEST_F(GameMap, EverySymbolPlacesItsTemplate) {
  ASSERT_EQ(Build("1 15\n.\n#\nm\nr\nl\nB\n|\nL\nS5\nE\nF\n>\n<\nV\nA\n", 5), 1);
  Names objects;
  for (const std::string& w : World()) {
    if (w.compare(0, 5, "floor") != 0) objects.push_back(w);
  }
  EXPECT_EQ(
      objects,
      (Names{"column@16,48", "column_faded@16,80", "rock@16,112", "lamp@16,144", "barrel@16,176",
             "hole_spiked@16,208", "hole_lava@16,240", "savepoint@16,272", "exitpoint@16,304",
             "endpoint@16,336", "arrowshooter_right@16,368", "arrowshooter_left@16,400",
             "arrowshooter_down@16,432", "arrowshooter_up@16,464", "player@16,272"}));
  // Thirteen floor cells, one to a row; the pits get none.
  EXPECT_EQ(World().size(), objects.size() + 13);
}

TEST_F(GameMap, FloorSymbols) {
  const char floors[] = ".#mrlBSEF><VA";
  for (int c = -128; c < 128; c++) {
    bool floor = c != 0 && strchr(floors, c) != nullptr;
    EXPECT_EQ(GameMapAux_IsFloor((char)c), floor ? 1 : 0) << c;
  }
}

TEST_F(GameMap, PitsAndBordersCutFloorRuns) {
  ASSERT_EQ(Build("6 1\n. | . | . . "), -1);
  EXPECT_EQ(World(), (Names{"floor_center@16,16", "hole_spiked@48,16", "floor_center@80,16",
                            "hole_spiked@112,16", "floor_left@144,16", "floor_right@176,16"}));
}

TEST_F(GameMap, CrlfAndLfGiveTheSameLevel) {
  const char* lf = "  3 2 the rest is ignored\nS1B .\n. x E \n";
  const char* crlf = "  3 2 the rest is ignored\r\nS1B .\r\n. x E \r\n";
  ASSERT_EQ(Build(lf), 1);
  Names a = World();
  ASSERT_EQ(Build(crlf), 1);
  EXPECT_EQ(World(), a);
  EXPECT_EQ(a, (Names{"floor_left@16,16", "savepoint@16,16", "floor@48,16", "barrel@48,16",
                      "floor_right@80,16", "floor_center@16,48", "floor_center@80,48",
                      "exitpoint@80,48", "player@16,16"}));
}

TEST_F(GameMap, ShortAndMissingRowsReadAsEmpty) {
  ASSERT_EQ(Build("3 4\n. . .\n.\n\n"), -1);
  EXPECT_EQ(World(),
            (Names{"floor_left@16,16", "floor@48,16", "floor_right@80,16", "floor_center@16,48"}));
}

TEST_F(GameMap, SavePointNumbersAndThePlayer) {
  const std::string lacks = "GameMap_CreateLevel: data/level_00.txt has no save point ";
  struct Case {
    const char* what;
    const char* map;
    int point;
    const char* player;
    std::string said;
    // clang-format off
  } cases[] = {
      {"digit", "3 1\nS1S2S3\n", 2, "player@48,16", ""},
      {"non-digit parameter counts from '0'", "2 1\nS1Sx\n", 'x' - '0', "player@48,16", ""},
      {"first of two with the number", "1 3\nS4\n. \nS4\n", 4, "player@16,16", ""},
      {"second row", "1 3\nS1\n. \nS4\n", 4, "player@16,80", ""},
      {"parameter cut off at the end of the row", "1 1\nS", -'0', "player@16,16", ""},
      {"no such number: S1", "2 1\nS2S1\n", 3, "player@48,16",
       lacks + "3; the player starts at save point 1.\n"},
      {"no such number and no S1: the first in reading order", "3 2\n. S4\nS2\n", 1,
       "player@48,16", lacks + "1; the player starts at save point 4.\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string printed;
    ASSERT_EQ(Build(c.map, c.point, &printed), 1);
    EXPECT_EQ(printed, c.said);
    Names w = World();
    ASSERT_EQ(testkit::CountType(Ent_Player), 1);
    EXPECT_EQ(w.back(), c.player) << "the player comes last";
  }
}

TEST_F(GameMap, SavePointNumberIsTheParameter) {
  ASSERT_EQ(Build("3 1\nS0S9S#\n", 9), 1);
  std::vector<Entity*> sps = testkit::OfType(Ent_SavePoint);
  ASSERT_EQ(sps.size(), 3u);
  EXPECT_EQ(sps[0]->A, 0);
  EXPECT_EQ(sps[1]->A, 9);
  EXPECT_EQ(sps[2]->A, '#' - '0');
}

// Nowhere to play: refused with a line naming the file, the old level gone.
TEST_F(GameMap, NoCellOrNoSavePointIsRefused) {
  const std::string file = "GameMap_CreateLevel: data/level_00.txt";
  const std::string size = file + ": the first line must hold the width and the height in cells";
  const std::string end = "; the level is not played.\n";
  struct Case {
    const char* what;
    const char* map;
    std::string said;
    // clang-format off
  } cases[] = {
      {"width 0", "0 2\nS1\nS1\n", file + ": size 0 x 2 holds no cell" + end},
      {"height 0", "2 0\nS1\nS1\n", file + ": size 2 x 0 holds no cell" + end},
      {"negative width", "-2 1\nS1\n", file + ": size -2 x 1 holds no cell" + end},
      {"negative height", "1 -1\nS1\n", file + ": size 1 x -1 holds no cell" + end},
      {"no numbers", "wide\nS1\n", size + end},
      {"one number", "4\nS1\n", size + end},
      {"empty file", "", size + end},
      {"no save point", "2 1\n. B \n", file + " has no save point" + end},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::Place(ent_barrel, 1, 1);  // the old level, destroyed whatever the new one holds
    std::string printed;
    EXPECT_EQ(Build(c.map, 1, &printed), -1);
    EXPECT_EQ(testkit::CountType(Ent_Player), 0);
    EXPECT_EQ(World().size(), c.what == std::string("no save point") ? 3u : 0u);
    EXPECT_EQ(printed, c.said);
  }
}

TEST_F(GameMap, MissingFileChangesNothing) {
  testkit::Place(ent_barrel, 1, 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(GameMap_CreateLevel(99, 1), 0);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(World(), (Names{"barrel@1,1"}));
}

TEST_F(GameMap, LevelNumbersHaveAtLeastTwoDigits) {
  WriteLevel(7, "1 1\nS1\n");
  WriteLevel(123, "1 1\nB \n");
  EXPECT_EQ(GameMap_CreateLevel(7, 1), 1);
  EXPECT_EQ(testkit::CountType(Ent_Player), 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(GameMap_CreateLevel(123, 1), -1);  // found, though it has no save point
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(World(), (Names{"floor_center@16,16", "barrel@16,16"}));
}

// A row holds 1024 characters; the rest of a longer line, up to its line end, is dropped.
TEST_F(GameMap, LongLinesEndAtTheirLineEnd) {
  std::string longline(1030, '.');
  longline[1024] = 'B';
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  std::string text = longline + "\r\n" + std::string(1024, '#') + "\nab\r\r\ncd";
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  char line[1025];
  line[1024] = 'Z';

  Aux_Linea(f, line);
  EXPECT_EQ(std::string(line, 1024), longline.substr(0, 1024));
  EXPECT_EQ(line[1024], 'Z') << "nothing written past the buffer";
  Aux_Linea(f, line);
  EXPECT_EQ(std::string(line, 1024), std::string(1024, '#')) << "the cut rest is no row";
  Aux_Linea(f, line);
  EXPECT_STREQ(line, "ab") << "a line of exactly 1024 leaves no empty row";
  Aux_Linea(f, line);
  EXPECT_STREQ(line, "cd");
  for (int k = 0; k < 3; k++) {
    Aux_Linea(f, line);
    EXPECT_STREQ(line, "");
  }
  fclose(f);
}

// Rows at and past the widest a level may be: every row stays on its own line
// and the cells past 512 are dropped (the file and the limit named), whatever
// the line ends. Row 0 has barrels at its first and last cells and at 520 to
// 576, row 2 the save point, row 3 the exit.
TEST_F(GameMap, RowsAtAndPastTheWidthLimitKeepTheirLines) {
  for (int width : {511, 512, 513, 600}) {
    for (const char* eol : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::to_string(width) + (eol[0] == '\r' ? " cells, CR LF" : " cells, LF"));
      std::string rows[4];
      for (std::string& r : rows) {
        for (int i = 0; i < width; i++) r += ". ";
      }
      rows[0][0] = 'B';
      rows[0][2 * (width - 1)] = 'B';
      for (int i = 520; i < width && i <= 576; i += 8) rows[0][2 * i] = 'B';
      rows[2][0] = 'S';
      rows[2][1] = '1';
      rows[3][0] = 'E';
      std::string map = std::to_string(width) + " 4" + eol;
      for (const std::string& r : rows) map += r + eol;
      std::string printed;
      ASSERT_EQ(Build(map, 1, &printed), 1);

      int kept = width < 512 ? width : 512;
      EXPECT_EQ(printed.find("512") != std::string::npos, width > 512) << printed;
      if (width > 512) {
        EXPECT_NE(printed.find("data/level_00.txt"), std::string::npos) << printed;
      }
      // Floor tiles per row; a fifth count for any outside the kept cells.
      int tiles[5] = {};
      for (Entity* e : testkit::OfType(Ent_Floor)) {
        int j = (int)e->pos[1] / 32;
        tiles[e->pos[0] < kept * 32.0f && j >= 0 && j < 4 ? j : 4]++;
      }
      EXPECT_EQ(tiles[4], 0);
      for (int j = 0; j < 4; j++) EXPECT_EQ(tiles[j], kept) << "row " << j;
      std::vector<std::string> barrels;
      for (Entity* e : testkit::OfType(Ent_Barrel)) barrels.push_back(testkit::Describe(e));
      Names want = {"barrel@16,16"};
      if (width <= 512) want.push_back("barrel@" + std::to_string(width * 32 - 16) + ",16");
      EXPECT_EQ(barrels, want);
      ASSERT_EQ(testkit::CountType(Ent_SavePoint), 1);
      EXPECT_EQ(testkit::Describe(testkit::OfType(Ent_SavePoint)[0]), "savepoint@16,80");
      ASSERT_EQ(testkit::CountType(Ent_ExitPoint), 1);
      EXPECT_EQ(testkit::Describe(testkit::OfType(Ent_ExitPoint)[0]), "exitpoint@16,112");
      EXPECT_EQ(testkit::Describe(testkit::OfType(Ent_Player)[0]), "player@16,80");
    }
  }
}

TEST_F(GameMap, HugeHeightStopsAtTheEndOfTheFile) {
  ASSERT_EQ(Build("2 2000000000\nS1B \n. "), 1);
  EXPECT_EQ(World(), (Names{"floor_left@16,16", "savepoint@16,16", "floor_right@48,16",
                            "barrel@48,16", "floor_center@16,48", "player@16,16"}));
}

// Rows beyond 512 are not read, which bounds what one file can build.
TEST_F(GameMap, HeightAbove512ReadsThe512FirstRows) {
  std::string map = "1 600\n";
  for (int j = 0; j < 600; j++) map += j < 512 ? ". \n" : "S1\n";
  map[6] = 'S';  // row 0 holds S1
  map[7] = '1';
  std::string printed;
  ASSERT_EQ(Build(map, 1, &printed), 1);
  EXPECT_EQ(printed,
            "GameMap_CreateLevel: data/level_00.txt: height 600 is more than the 512 rows a level "
            "may have; the rows after that are not read.\n");
  EXPECT_EQ(testkit::CountType(Ent_SavePoint), 1);
  EXPECT_EQ(World().size(), 512u + 2);  // a floor tile per row, the save point, the player
}

TEST_F(GameMap, RebuildDestroysTheOldLevelFirst) {
  ASSERT_EQ(Build("2 1\nS1B \n"), 1);
  ASSERT_EQ(World().size(), 5u);
  ASSERT_EQ(Build("1 1\nS1\n"), 1);
  EXPECT_EQ(World(), (Names{"floor_center@16,16", "savepoint@16,16", "player@16,16"}));
}

// The player holds the right arrow from the first save point: it walks into
// the barrel head-on, pushes it along the row, and the barrel fills the pit.
TEST_F(GameMap, PlayerPushesBarrelIntoPit) {
  ASSERT_EQ(Build("9 1\nS1. B . . . | . . \n"), 1);
  ASSERT_EQ(World().back(), "player@16,16");
  Entity* player = testkit::OfType(Ent_Player)[0];
  Entity* barrel = testkit::OfType(Ent_Barrel)[0];
  testkit::Hold({InputKey_Right});
  testkit::Drain();

  int contact = 0, filled = 0;
  float barrel_at = 0;
  for (int step = 1; step <= 300 && !filled; step++) {
    barrel_at = barrel->pos[0];
    testkit::Steps(1);
    if (!contact && barrel->vel[0] > 0) {
      contact = step;
      EXPECT_EQ(barrel->vel[1], 0.0f) << "pushed straight along the player's path";
      EXPECT_NEAR(barrel->vel[0], player->vel[0], 0.6f);
    }
    if (testkit::CountType(Ent_Hole_Filled) == 1) {
      filled = step;
    } else {
      testkit::Drain();
    }
  }
  ASSERT_GT(contact, 0);
  ASSERT_GT(filled, contact);
  EXPECT_EQ(testkit::CountType(Ent_Barrel), 0);
  EXPECT_EQ(testkit::CountType(Ent_Hole_Spiked), 0);
  EXPECT_EQ(testkit::Describe(testkit::OfType(Ent_Hole_Filled)[0]), "hole_filled@208,16");
  EXPECT_GE(barrel_at, 208.0f - 18);
  EXPECT_TRUE(testkit::HeardOnly(snd_fillhole, (int)barrel_at, 16));

  // The filled pit holds the player up: it walks on over it.
  testkit::Steps(60);
  EXPECT_EQ(game_level_reset, GameLevelReset_Playing);
  EXPECT_GT(player->pos[0], 208.0f + 32);
  EXPECT_EQ(player->pos[1], 16.0f);
}

}  // namespace

// Each row of the symbol table holds together with the template it names: the
// kind is the template's, only shooters aim (and shoot their own way), and no
// wall piece is a place to stand.
TEST_F(GameMap, SymbolTableAgreesWithTheTemplates) {
  int n = 0;
  const MapSymbol* all = MapSymbol_All(&n);
  ASSERT_GT(n, 0);
  for (int k = 0; k < n; k++) {
    const MapSymbol& s = all[k];
    EXPECT_EQ(MapSymbol_Of(s.sym), &s) << s.sym << ": twice in the table";
    EXPECT_TRUE(s.name && s.name[0]) << s.sym;
    if (!s.tmpl) {
      EXPECT_EQ(s.kind, -1) << s.sym;
      continue;
    }
    Entity* t = GameEnts_Template(s.tmpl);
    ASSERT_NE(t, nullptr) << s.sym << ": no template " << s.tmpl;
    EXPECT_EQ(t->type, s.kind) << s.sym;
    bool aims = s.aim[0] || s.aim[1];
    EXPECT_EQ(aims, t->type == Ent_ArrowShooter) << s.sym;
    if (aims) {
      // The arrow flies the way the symbol says.
      ASSERT_NE(t->child, nullptr) << s.sym;
      EXPECT_GT(t->child->vel[0] * s.aim[0] + t->child->vel[1] * s.aim[1], 0.0f) << s.sym;
    }
    if (s.traits & MapTrait_Wall) {
      EXPECT_FALSE(s.traits & MapTrait_Passable) << s.sym;
      EXPECT_TRUE(t->flags & EntityFlag_Collision) << s.sym << ": a wall nothing bumps into";
    }
  }
  EXPECT_EQ(MapSymbol_Of(' '), nullptr);
  EXPECT_EQ(MapSymbol_Of('x'), nullptr);
  EXPECT_EQ(MapSymbol_Has('S', MapTrait_Floor | MapTrait_Passable), 1);
  EXPECT_EQ(MapSymbol_Has('L', MapTrait_Floor), 0);
}
