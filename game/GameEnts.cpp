// Kinds of entity, their assets, templates and behaviours.
// Assets and templates are built once by GameEnts_Init and never released;
// every live entity is a copy of a template. The behaviours run inside the
// world step and report the state of play through game/main_progress.h.
// Depends on: GameLib (registry, lights, sound), Entity, the platform's Draw,
// Anim, Audio, Input and Time.
#include "game/GameEnts.h"

#include <stdlib.h>
#include <string.h>
#include <math.h>

#include "engine/History.h"
#include "engine/Random.h"
#include "game/main_progress.h"
#include "platform/Input.h"

// ---- Assets ----

DrawImg img_barrel, img_barrel2;
// The picture globals are written through the handle addresses in _pictures, so adding one takes a
// declaration here and a row there. A file that fails to load leaves null in its global.
DrawImg img_floor, img_floor_left, img_floor_right, img_floor_center;
DrawImg img_column, img_column_faded, img_rock, img_lamp;
DrawImg img_hole_spiked;
Anim anim_hole_lava;
DrawImg img_player_up, img_player_down, img_player_left, img_player_right;
DrawImg img_savepoint;
Anim anim_savepoint_active, anim_exitpoint;
DrawImg img_endpoint;
DrawImg img_arrowshooter_up, img_arrowshooter_down;
DrawImg img_arrowshooter_left, img_arrowshooter_right;
DrawImg img_arrow_up, img_arrow_down, img_arrow_left, img_arrow_right;
Anim anim_fire;
DrawImg img_player_broken;

// Written through the addresses in _sounds by GameEnts_LoadAssets; the behaviours read them when
// they play.
AudioSnd snd_arrowhit, snd_exitpoint, snd_savepoint, snd_shootarrow;
AudioSnd snd_burn, snd_fillhole, snd_drag;

// Load order matters only for the messages, but keep it as listed.
// clang-format off
static const GameEnts_Picture _pictures[] = {
    {"data/barrel.bmp", &img_barrel, 0, 0.0f, -16, -32},
    {"data/barrel2.bmp", &img_barrel2, 0, 0.0f, -16, -16},
    {"data/floor.bmp", &img_floor, 0, 0.0f, -16, -16},
    {"data/floor_left.bmp", &img_floor_left, 0, 0.0f, -16, -16},
    {"data/floor_right.bmp", &img_floor_right, 0, 0.0f, -16, -16},
    {"data/floor_center.bmp", &img_floor_center, 0, 0.0f, -16, -16},
    {"data/column.bmp", &img_column, 0, 0.0f, -16, -80},
    {"data/column_faded.bmp", &img_column_faded, 0, 0.0f, -16, -80},
    {"data/rock.bmp", &img_rock, 0, 0.0f, -16, -32},
    {"data/lamp.bmp", &img_lamp, 0, 0.0f, -16, -48},
    {"data/hole_spiked.bmp", &img_hole_spiked, 0, 0.0f, -16, -16},
    {"data/hole_lava.bmp", &anim_hole_lava, 2, 3.0f, -16, -16},
    {"data/player_up.bmp", &img_player_up, 0, 0.0f, -16, -48},
    {"data/player_down.bmp", &img_player_down, 0, 0.0f, -16, -48},
    {"data/player_left.bmp", &img_player_left, 0, 0.0f, -16, -48},
    {"data/player_right.bmp", &img_player_right, 0, 0.0f, -16, -48},
    {"data/save_point.bmp", &img_savepoint, 0, 0.0f, -16, -16},
    {"data/save_point_active.bmp", &anim_savepoint_active, 2, 5.0f, -16, -16},
    {"data/exit_point.bmp", &anim_exitpoint, 2, 10.0f, -16, -48},
    {"data/end_point.bmp", &img_endpoint, 0, 0.0f, -16, -32},
    {"data/arrowshooter_up.bmp", &img_arrowshooter_up, 0, 0.0f, -16, -16},
    {"data/arrowshooter_down.bmp", &img_arrowshooter_down, 0, 0.0f, -16, -16},
    {"data/arrowshooter_left.bmp", &img_arrowshooter_left, 0, 0.0f, -16, -16},
    {"data/arrowshooter_right.bmp", &img_arrowshooter_right, 0, 0.0f, -16, -16},
    {"data/arrow_up.bmp", &img_arrow_up, 0, 0.0f, -16, -16},
    {"data/arrow_down.bmp", &img_arrow_down, 0, 0.0f, -16, -16},
    {"data/arrow_left.bmp", &img_arrow_left, 0, 0.0f, -16, -16},
    {"data/arrow_right.bmp", &img_arrow_right, 0, 0.0f, -16, -16},
    {"data/fire.bmp", &anim_fire, 3, 5.0f, -16, -48},
    {"data/player_broken.bmp", &img_player_broken, 0, 0.0f, -16, -48},
};
// clang-format on

struct SoundAsset {
  // Passed as it stands to Audio_LoadSound.
  const char* file;
  // Address of the snd_ global that receives the loaded sound.
  AudioSnd* handle;
};

// clang-format off
static const SoundAsset _sounds[] = {
    {"data/Hit_Hurt10.wav", &snd_arrowhit},
    {"data/Powerup10.wav", &snd_exitpoint},
    {"data/Powerup30.wav", &snd_savepoint},
    {"data/Laser_Shoot2.wav", &snd_shootarrow},
    {"data/Explosion2.wav", &snd_burn},
    {"data/Hit_Hurt16.wav", &snd_fillhole},
    {"data/Explosion16.wav", &snd_drag},
};
// clang-format on

// ---- Templates ----

Entity* ent_player;
// The ent_ pointers are null until GameEnts_InitTemplates writes them through the ent column of
// _templates. The records they point at stay out of the world: behaviours only copy them, so
// changing one alters every later spawn but no living entity.
Entity* ent_barrel;
Entity* ent_column;
Entity* ent_column_faded;
Entity* ent_rock;
Entity* ent_lamp;
Entity* ent_floor;
Entity* ent_floor_right;
Entity* ent_floor_left;
Entity* ent_floor_center;
Entity* ent_hole_spiked;
Entity* ent_hole_filled;
Entity* ent_hole_lava;
Entity* ent_arrowshooter_up;
Entity* ent_arrowshooter_down;
Entity* ent_arrowshooter_left;
Entity* ent_arrowshooter_right;
Entity* ent_arrow_up;
Entity* ent_arrow_down;
Entity* ent_arrow_left;
Entity* ent_arrow_right;
Entity* ent_exitpoint;
Entity* ent_endpoint;
Entity* ent_savepoint;

// Effects only behaviours spawn.
static Entity* ent_fire;
// Has neither proc nor collision or overlap flags, so once spawned no behaviour in its own row
// takes it away again, unlike ent_fire, which counts itself out.
static Entity* ent_player_broken;

// The save point shown active, or null.
static Entity* _savepoint;

// One template: every field it differs from a fresh record in. The picture is
// the address of an img_ or anim_ global (the catalogue says which it is);
// child is the template it spawns, made by an earlier row.
struct TemplateDef {
  const char* name;  // without "ent_", for GameEnts_Template
  // Where the finished template is stored; also what GameEnts_Template reads back.
  Entity** ent;
  // The callbacks tell their partners apart by this alone. Rocks and lamps share Ent_Column, and
  // exitpoint and endpoint share Ent_ExitPoint, differing only in their overlap function.
  int type;
  // Which pair passes the entity takes part in and whether it lights. A row with a collision or
  // overlap function needs the matching flag, since the pair passes go by flags.
  int flags;
  // Drawing order, lowest first: floors and holes at -1 lie under save points at 0, and these
  // under everything at 1.
  int zorder;
  // Only the player, barrels and arrows have a positive mass; all other rows use -1, like the base
  // record.
  float radius, mass, fric_static;
  // Rows without kL repeat the base record's black light with reach 1.
  float light[4];  // r, g, b, reach
  // Its address is looked up in _pictures to learn whether it holds a DrawImg or an Anim; one that
  // is not listed there is taken for a still image.
  void** picture;
  void (*proc)(Entity* e, int ft);
  int (*collision)(Entity* e1, Entity* e2, float t, float* n);
  void (*overlap)(Entity* e1, Entity* e2);
  void (*oncopy)(Entity* e);
  void (*ondelete)(Entity* e);
  // A pointer to the global, not to the template, because the table is set up before any template
  // exists. It is followed when the row is built, so a child made by a later row would still be
  // null.
  Entity** child;
  // A counter or number whose meaning depends on the kind: steps left for arrows and fire, steps
  // until the next shot for shooters, the last scrape's time for barrels, and the value compared
  // with game_level_point for save points.
  int A;
  // Starting velocity, which copies carry with them; only arrows have one, 4 along their direction
  // with y growing downward, so arrow_up has -4.
  float vel[2];
};

// Short names that keep the flags column of the table narrow.
constexpr int kC = EntityFlag_Collision, kO = EntityFlag_Overlap, kL = EntityFlag_Light;

// In the order they are made, which is also GameEnts_TemplateName's.
// clang-format off
static const TemplateDef _templates[] = {
  // name                  global                   kind              flags     z  radius mass  fric  light                    picture                  proc               collision         overlap              oncopy               ondelete            child            A    vel
  {"player",               &ent_player,             Ent_Player,       kC|kO|kL, 1, 16, 70,    0.5f, {0.4f, 0.4f, 0.4f, 96},  &img_player_down,        player_proc,       player_collision, nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"barrel",               &ent_barrel,             Ent_Barrel,       kC|kO,    1, 16, 100,   0.5f, {0, 0, 0, 1},            &img_barrel,             barrel_proc,       nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"column",               &ent_column,             Ent_Column,       kC,       1, 12, -1,    0,    {0, 0, 0, 1},            &img_column,             nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"column_faded",         &ent_column_faded,       Ent_Column,       kC,       1, 12, -1,    0,    {0, 0, 0, 1},            &img_column_faded,       nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"rock",                 &ent_rock,               Ent_Column,       kC,       1, 12, -1,    0,    {0, 0, 0, 1},            &img_rock,               nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"lamp",                 &ent_lamp,               Ent_Column,       kC|kL,    1, 12, -1,    0,    {0.4f, 0.4f, 0.4f, 160}, &img_lamp,               nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"floor",                &ent_floor,              Ent_Floor,        0,       -1, 1,  -1,    0,    {0, 0, 0, 1},            &img_floor,              nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"floor_left",           &ent_floor_left,         Ent_Floor,        0,       -1, 1,  -1,    0,    {0, 0, 0, 1},            &img_floor_left,         nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"floor_right",          &ent_floor_right,        Ent_Floor,        0,       -1, 1,  -1,    0,    {0, 0, 0, 1},            &img_floor_right,        nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"floor_center",         &ent_floor_center,       Ent_Floor,        0,       -1, 1,  -1,    0,    {0, 0, 0, 1},            &img_floor_center,       nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"hole_spiked",          &ent_hole_spiked,        Ent_Hole_Spiked,  kO,      -1, 18, -1,    0,    {0, 0, 0, 1},            &img_hole_spiked,        nullptr,           nullptr,          hole_spiked_overlap, nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"hole_filled",          &ent_hole_filled,        Ent_Hole_Filled,  0,       -1, 1,  -1,    0,    {0, 0, 0, 1},            &img_barrel2,            nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"hole_lava",            &ent_hole_lava,          Ent_Hole_Lava,    kO|kL,   -1, 18, -1,    0,    {1, 0, 0, 128},          &anim_hole_lava,         nullptr,           nullptr,          hole_lava_overlap,   nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"arrow_up",             &ent_arrow_up,           Ent_Arrow,        kC|kL,    1, 4,  0.1f,  0,    {0.2f, 0.2f, 0.2f, 64},  &img_arrow_up,           timeoutent_proc,   arrow_collision,  nullptr,             nullptr,             nullptr,            nullptr,         120, {0, -4}},
  {"arrow_down",           &ent_arrow_down,         Ent_Arrow,        kC|kL,    1, 4,  0.1f,  0,    {0.2f, 0.2f, 0.2f, 64},  &img_arrow_down,         timeoutent_proc,   arrow_collision,  nullptr,             nullptr,             nullptr,            nullptr,         120, {0, 4}},
  {"arrow_left",           &ent_arrow_left,         Ent_Arrow,        kC|kL,    1, 4,  0.1f,  0,    {0.2f, 0.2f, 0.2f, 64},  &img_arrow_left,         timeoutent_proc,   arrow_collision,  nullptr,             nullptr,             nullptr,            nullptr,         120, {-4, 0}},
  {"arrow_right",          &ent_arrow_right,        Ent_Arrow,        kC|kL,    1, 4,  0.1f,  0,    {0.2f, 0.2f, 0.2f, 64},  &img_arrow_right,        timeoutent_proc,   arrow_collision,  nullptr,             nullptr,             nullptr,            nullptr,         120, {4, 0}},
  {"arrowshooter_up",      &ent_arrowshooter_up,    Ent_ArrowShooter, kC,       1, 15, -1,    0,    {0, 0, 0, 1},            &img_arrowshooter_up,    arrowshooter_proc, nullptr,          nullptr,             arrowshooter_oncopy, nullptr,            &ent_arrow_up,   0,   {0, 0}},
  {"arrowshooter_down",    &ent_arrowshooter_down,  Ent_ArrowShooter, kC,       1, 15, -1,    0,    {0, 0, 0, 1},            &img_arrowshooter_down,  arrowshooter_proc, nullptr,          nullptr,             arrowshooter_oncopy, nullptr,            &ent_arrow_down, 0,   {0, 0}},
  {"arrowshooter_left",    &ent_arrowshooter_left,  Ent_ArrowShooter, kC,       1, 15, -1,    0,    {0, 0, 0, 1},            &img_arrowshooter_left,  arrowshooter_proc, nullptr,          nullptr,             arrowshooter_oncopy, nullptr,            &ent_arrow_left, 0,   {0, 0}},
  {"arrowshooter_right",   &ent_arrowshooter_right, Ent_ArrowShooter, kC,       1, 15, -1,    0,    {0, 0, 0, 1},            &img_arrowshooter_right, arrowshooter_proc, nullptr,          nullptr,             arrowshooter_oncopy, nullptr,            &ent_arrow_right,0,   {0, 0}},
  {"savepoint",            &ent_savepoint,          Ent_SavePoint,    kO|kL,    0, 20, -1,    0,    {0, 0, 0.5f, 64},        &img_savepoint,          nullptr,           nullptr,          savepoint_overlap,   nullptr,             savepoint_ondelete, nullptr,         0,   {0, 0}},
  {"exitpoint",            &ent_exitpoint,          Ent_ExitPoint,    kO|kL,    1, 20, -1,    0,    {0.5f, 0.5f, 0.5f, 160}, &anim_exitpoint,         nullptr,           nullptr,          exitpoint_overlap,   nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"endpoint",             &ent_endpoint,           Ent_ExitPoint,    kO|kL,    1, 20, -1,    0,    {0.5f, 0.5f, 0.5f, 160}, &img_endpoint,           nullptr,           nullptr,          endpoint_overlap,    nullptr,             nullptr,            nullptr,         0,   {0, 0}},
  {"fire",                 &ent_fire,               Ent_Effect,       kL,       1, 1,  -1,    0,    {1, 0, 0, 96},           &anim_fire,              timeoutent_proc,   nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         60,  {0, 0}},
  {"player_broken",        &ent_player_broken,      Ent_Effect,       0,        1, 1,  -1,    0,    {0, 0, 0, 1},            &img_player_broken,      nullptr,           nullptr,          nullptr,             nullptr,             nullptr,            nullptr,         0,   {0, 0}},
};
// clang-format on

constexpr int kTemplates = (int)(sizeof(_templates) / sizeof(_templates[0]));

// Searches the table from the top, which is enough for looking up names now and then. Gives null
// for an unknown name, and also for a known one before GameEnts_InitTemplates has run.
Entity* GameEnts_Template(const char* name) {
  // strcmp must not be given a null pointer.
  if (!name) return nullptr;
  for (const TemplateDef& t : _templates) {
    if (strcmp(t.name, name) == 0) return *t.ent;
  }
  return nullptr;
}

// Any k outside the table gives null, so a caller can count up from 0 until null to list all
// names; each name can be passed to GameEnts_Template.
const char* GameEnts_TemplateName(int k) {
  return k >= 0 && k < kTemplates ? _templates[k].name : nullptr;
}

// Fills every picture and sound global. The null checks guard only the offset calls: the result is
// stored either way, so a failed load overwrites whatever the global held.
static void GameEnts_LoadAssets() {
  for (const GameEnts_Picture& p : _pictures) {
    // A frame count of 0 marks a still image; otherwise the file is a strip with that many frames,
    // played at fps. GameEnts_IsStrip relies on the same rule.
    if (p.frames == 0) {
      DrawImg img = Draw_LoadImage(p.file);
      if (img) Draw_SetOffset(img, p.ox, p.oy);
      *p.handle = img;
    } else {
      Anim anim = Anim_LoadAnim(p.file, p.frames, p.fps);
      if (anim) Anim_SetOffset(anim, p.ox, p.oy);
      *p.handle = anim;
    }
  }
  for (const SoundAsset& s : _sounds) *s.handle = Audio_LoadSound(s.file);
}

// Lends out the static table and its length; the caller must not free it. The handles in it point
// at the live globals.
const GameEnts_Picture* GameEnts_Pictures(int* n) {
  *n = (int)(sizeof(_pictures) / sizeof(_pictures[0]));
  return _pictures;
}

// Whether the picture at handle is a strip (an Anim) rather than a still image.
static bool GameEnts_IsStrip(void** handle) {
  // Compares addresses, not the loaded values, so the answer is right even when a picture failed
  // to load and its global is null.
  for (const GameEnts_Picture& p : _pictures)
    if (p.handle == handle) return p.frames > 0;
  return false;
}

// Assets come first because each template takes the value of its picture global when it is built;
// loading later would leave the templates with null pictures.
void GameEnts_Init() {
  GameEnts_LoadAssets();
  GameEnts_InitTemplates();
}

// Registers the game state with History, then builds one template per table row. Needs the picture
// globals filled already.
void GameEnts_InitTemplates() {
  // The game's state outside the entities goes back in time with the world.
  History_Keep(&_savepoint, sizeof(_savepoint));
  // Each variable is registered by address and size, so it has to be a global or static that
  // outlives this call.
  History_Keep(&game_level, sizeof(game_level));
  History_Keep(&game_level_point, sizeof(game_level_point));
  History_Keep(&game_level_reset, sizeof(game_level_reset));

  // A plain record that every template is copied from, so fields the table does not mention start
  // out the same in all of them.
  Entity* base = Entity_New();
  base->mass = -1.0f;
  base->flags = 0;
  Entity_SetLight(base, 0.0f, 0.0f, 0.0f, 1.0f);
  for (const TemplateDef& d : _templates) {
    // Each row gets a record of its own, and every column is then assigned, including zeros and
    // nulls, so a row owes nothing to the one before it.
    Entity* t = Entity_Copy(base);
    t->type = d.type;
    t->flags = d.flags;
    t->zorder = d.zorder;
    t->radius = d.radius;
    t->mass = d.mass;
    t->fric_static = d.fric_static;
    Entity_SetLight(t, d.light[0], d.light[1], d.light[2], d.light[3]);
    // The table holds both kinds of picture as void*, so the cast has to be chosen by lookup; the
    // wrong one would hand an Anim to code expecting a DrawImg.
    if (GameEnts_IsStrip(d.picture))
      AnimPlay_SetAnim(&t->anim, (Anim)*d.picture);
    else
      AnimPlay_SetImg(&t->anim, (DrawImg)*d.picture);
    t->proc = d.proc;
    t->collision = d.collision;
    t->overlap = d.overlap;
    t->oncopy = d.oncopy;
    t->ondelete = d.ondelete;
    // Follows the global as it is now. The arrow rows stand above the shooter rows, so
    // ent_arrow_up is already set when arrowshooter_up reads it.
    t->child = d.child ? *d.child : nullptr;
    t->A = d.A;
    vec2_set(t->vel, d.vel[0], d.vel[1]);
    *d.ent = t;
  }

  // Only a pattern for the copies; it was never added to the world.
  Entity_Destroy(base);
}

// ---- Behaviours ----

// Copies template `t` to `at`'s position and adds it to the world.
static Entity* GameEnts_Spawn(Entity* t, Entity* at) {
  // The copy takes the template's velocity and counter but at's position. Callers may pass an
  // entity they have just given to GameLib_DelEntity, so such a record must stay readable until
  // the behaviour returns.
  Entity* e = Entity_Copy(t);
  vec2_copy(e->pos, at->pos);
  GameLib_AddEntity(e);
  return e;
}

// Sounds come from where the named entity is, truncated to whole pixels.
static void GameEnts_SoundAt(AudioSnd snd, Entity* e) {
  // The cast cuts toward zero: 31.9 becomes 31 and -0.5 becomes 0.
  GameLib_PlaySound(snd, (int)e->pos[0], (int)e->pos[1]);
}

// Runs once per step for the player: debug toggle, steering and facing, then the view. The view
// follows the position the player has before this step's movement.
void player_proc(Entity* e, int ft) {
  (void)ft;
  if (gamelib_debug && Input_GetKey(InputKey_Jump) == InputKey_Pressed) {
    const int both = EntityFlag_Collision | EntityFlag_Overlap;
    // The two flags are switched together, so testing one tells the state of both. Without them
    // the player passes through walls and triggers neither holes nor exits. Writing the flags
    // directly is allowed here, as the index looks at an entity again after its own behaviour.
    if (e->flags & EntityFlag_Collision) {
      e->flags &= ~both;
      GameLib_EntitySetLight(e, 0.7f, 0.7f, 0.7f, 640.0f);
    } else {
      e->flags |= both;
      GameLib_EntitySetLight(e, 0.4f, 0.4f, 0.4f, 160.0f);
    }
  }

  vec2 dir;
  if (Input_GetDir(dir)) {
    const vec2 up = {0.0f, -1.0f};
    const vec2 right = {1.0f, 0.0f};
    // y grows downward, so up is (0, -1): a direction of (0, -1) gives 1 here and (0, 1) gives -1.
    float updown = vec2_dot(up, dir);
    float leftright = vec2_dot(right, dir);
    // The larger component picks the picture, and a tie goes to the vertical: (0.7, -0.7) gives
    // 0.7 for both and shows the player from img_player_up. With no input the last picture stays.
    if (fabsf(updown) >= fabsf(leftright)) {
      AnimPlay_SetImg(&e->anim, updown > 0.0f ? img_player_up : img_player_down);
    } else {
      AnimPlay_SetImg(&e->anim, leftright > 0.0f ? img_player_right : img_player_left);
    }
    Entity_AddVelLimit(e, dir, 3.0f);
  }

  // The view's centre moves a tenth of the way toward the player, in whole pixels.
  int pos[2], size[2], delta[2];
  // The position is the view's top left corner; half the size is added to work with the centre and
  // taken off again before it is stored.
  GameLib_GetPos(pos);
  GameLib_GetSize(size);
  for (int k = 0; k < 2; k++) {
    size[k] /= 2;
    pos[k] += size[k];
    // For a view at 0 that is 640 wide and a player at x = 400, the centre is 320 and delta is 80,
    // so the view moves to 8.
    delta[k] = (int)(e->pos[k] - (float)pos[k]);
    // Integer division drops the remainder, so the view rests once the player is within 9 pixels
    // of the centre on either side.
    pos[k] = pos[k] - size[k] + delta[k] / 10;
  }
  GameLib_SetPos(pos);
}

// Returns 2 when it has applied the response itself and 1 in every other case, so a contact with
// the player always counts as a collision here.
int player_collision(Entity* e1, Entity* e2, float t, float* n) {
  if (e2->type != Ent_Barrel) return 1;
  float vlen = sqrtf(vec2_dot(e1->vel, e1->vel));
  // Without a velocity there is no path to push along, and the division below would be by zero.
  // The negated test also catches NaN.
  if (!(vlen > 0.0f)) return 1;
  vec2 vdir;
  vec2_scale(vdir, e1->vel, 1.0f / vlen);
  // Nearly head-on: push the barrel straight along the player's path.
  if (vec2_dot(vdir, n) > 0.9f) {
    // For unit vectors, 0.9 is an angle of about 26 degrees. With velocity (3, 0) and n = (0.95,
    // 0.31) the product is 0.95, so the response uses (1, 0) in place of n and the barrel is not
    // knocked sideways by a slightly off-centre touch.
    Entity_CollisionResponse(e1, e2, t, vdir);
    return 2;
  }
  return 1;
}

void barrel_proc(Entity* e, int ft) {
  (void)ft;
  // A barrel at rest makes no sound and leaves A alone, so one that starts moving after a long
  // pause scrapes at once.
  if (!(vec2_dot(e->vel, e->vel) > 0.0f)) return;
  // Milliseconds kept in 32 bits, as A holds them. The clock's origin is
  // arbitrary (often boot), so the count wraps: compare the elapsed time,
  // which stays right across the wrap, not the two readings.
  // The step's clock, not a fresh reading: a replayed step reads what it read.
  unsigned int tnow = (unsigned int)(GameLib_StepClock() / 1000);
  // Scrape at most every 250 ms of clock time, whatever the step rate.
  if (tnow - (unsigned int)e->A > 250u) {
    // Across the wrap, A = 4294967200 and tnow = 100 give an elapsed 196, which stays silent; tnow
    // = 155 gives 251 and plays.
    GameEnts_SoundAt(snd_drag, e);
    e->A = (int)tnow;
  }
}

// The player is dead; the first cause in a step is the one the message names.
static void GameEnts_Killed(int cause) {
  // The old value of game_level_reset tells whether a death is already recorded, so this test has
  // to come before the assignment below.
  if (game_level_reset != GameLevelReset_Died) game_death_cause = cause;
  game_level_reset = GameLevelReset_Died;
}

// A barrel fills the hole and both vanish; a player dies and the hole stays as it was. Other kinds
// pass over it.
void hole_spiked_overlap(Entity* e1, Entity* e2) {
  if (e2->type == Ent_Barrel) {
    // Cleared first so that a second barrel in this pass finds a dead trigger.
    e1->overlap = nullptr;
    // Both entities are removed before their positions are used for the filled hole and the sound,
    // which works only while the removed records remain readable.
    GameLib_DelEntity(e1);
    GameLib_DelEntity(e2);
    GameEnts_Spawn(ent_hole_filled, e1);
    GameEnts_SoundAt(snd_fillhole, e2);
  } else if (e2->type == Ent_Player) {
    // The remains appear where the player stood, not at the hole's centre.
    GameEnts_Spawn(ent_player_broken, e2);
    GameEnts_SoundAt(snd_burn, e2);
    GameLib_DelEntity(e2);
    GameEnts_Killed(GameDeath_Spikes);
  }
}

// Unlike the spiked hole, lava is never used up: it swallows any number of barrels. The fire burns
// at the victim's position and removes itself through timeoutent_proc.
void hole_lava_overlap(Entity* e1, Entity* e2) {
  (void)e1;
  if (e2->type == Ent_Barrel) {
    GameLib_DelEntity(e2);
    GameEnts_Spawn(ent_fire, e2);
    GameEnts_SoundAt(snd_burn, e2);
  } else if (e2->type == Ent_Player) {
    GameLib_DelEntity(e2);
    GameEnts_Killed(GameDeath_Lava);
    GameEnts_Spawn(ent_fire, e2);
    GameEnts_SoundAt(snd_burn, e2);
  }
}

// Returns 0 whatever was hit, so an arrow never counts as a collision and does not push what it
// strikes; its whole effect is in the calls below.
int arrow_collision(Entity* e1, Entity* e2, float t, float* n) {
  (void)t;
  (void)n;
  // An arrow starts inside its own shooter, and arrows cross each other.
  if (e2->type == Ent_ArrowShooter || e2->type == Ent_Arrow) return 0;
  // Only the player is harmed. Barrels, columns and everything else that collides skip this and
  // just use up the arrow.
  if (e2->type == Ent_Player) {
    GameEnts_Spawn(ent_player_broken, e2);
    GameLib_DelEntity(e2);
    GameEnts_SoundAt(snd_burn, e2);
    GameEnts_Killed(GameDeath_Arrow);
  }
  // Reached for the player too, so one arrow strikes once.
  GameLib_DelEntity(e1);
  GameEnts_SoundAt(snd_arrowhit, e1);
  return 0;
}

// Gives each copied shooter its own first delay below 30 steps, so that shooters placed together
// do not all fire at the same moment.
void arrowshooter_oncopy(Entity* e) {
  e->A = Random_Next() % 30;
}

// Fires when the counter is 0. Set to 60, it is counted down by the next 60 calls and the 61st
// fires, so shots are 61 steps apart.
void arrowshooter_proc(Entity* e, int ft) {
  (void)ft;
  if (e->A != 0) {
    e->A--;
    return;
  }
  // The arrow starts at the shooter's centre, inside its body; arrow_collision ignores shooters
  // for this reason. Its direction comes from the child template's velocity.
  GameEnts_Spawn(e->child, e);
  GameEnts_SoundAt(snd_shootarrow, e);
  e->A = 60;
}

// Lifetime is counted in calls, not in ft. An arrow starting at 120 is counted down 120 times and
// removed on the 121st call. The test is for exactly 0, so A must not start negative.
void timeoutent_proc(Entity* e, int ft) {
  (void)ft;
  if (e->A == 0) {
    GameLib_DelEntity(e);
  } else {
    e->A--;
  }
}

// May run in every step the player stands here, so recording the point and lighting it are each
// guarded to happen only on a change.
void savepoint_overlap(Entity* e1, Entity* e2) {
  if (e2->type != Ent_Player) return;
  // Checked apart from _savepoint because the two can differ: when the number is already recorded
  // but no point is lit, this one lights up without the sound.
  if (e1->A != game_level_point) {
    game_level_point = e1->A;
    GameEnts_SoundAt(snd_savepoint, e1);
  }
  // Setting the animation again on each visit would be needless, and the code below would then
  // turn this same point off as the previous one.
  if (e1 == _savepoint) return;
  AnimPlay_SetAnim(&e1->anim, anim_savepoint_active);
  GameLib_EntitySetLight(e1, 0.0f, 0.0f, 0.5f, 128.0f);
  // At most one point is lit: the previous one goes back to the still picture and reach 64 that
  // its template has. Being neither body of this pair, it is not looked at again by the index on
  // its own account, so its light is changed through GameLib.
  if (_savepoint) {
    AnimPlay_SetImg(&_savepoint->anim, img_savepoint);
    GameLib_EntitySetLight(_savepoint, 0.0f, 0.0f, 0.5f, 64.0f);
  }
  _savepoint = e1;
}

void savepoint_ondelete(Entity* e) {
  // Keeps _savepoint from pointing at a deleted entity, which savepoint_overlap would otherwise
  // write to when the next point is lit. Removing an unlit point changes nothing.
  if (e == _savepoint) _savepoint = nullptr;
}

void exitpoint_overlap(Entity* e1, Entity* e2) {
  if (e2->type != Ent_Player) return;
  // Advances by one on each call, so the player is removed below to keep later passes from
  // skipping a level. The point goes back to 1 because the recorded number belonged to the level
  // just left.
  game_level++;
  game_level_point = 1;
  game_level_reset = GameLevelReset_LevelComplete;
  GameLib_DelEntity(e2);
  GameEnts_SoundAt(snd_exitpoint, e1);
}

// Leaves game_level and game_level_point as they are; only the reset value tells the outcome.
// Removing the player ends the overlap, so the sound is not repeated.
void endpoint_overlap(Entity* e1, Entity* e2) {
  if (e2->type != Ent_Player) return;
  game_level_reset = GameLevelReset_GameFinished;
  GameLib_DelEntity(e2);
  GameEnts_SoundAt(snd_exitpoint, e1);
}
