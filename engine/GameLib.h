// The world: the list of live entities, the fixed-rate world step and game
// loop, the drawing pass and camera, light propagation and positional sound.
// The step, the light marks and the drawing pass find what is near through a
// grid of cells (WorldIndex), and try, mark and draw what walks over the whole
// list would, given one rule: a behaviour that changes an entity other than
// the one it runs for and the two of its pair (a switch that opens a door it
// holds) says so with GameLib_EntityChanged.
#ifndef ENGINE_GAMELIB_H
#define ENGINE_GAMELIB_H

#include "physics/Entity.h"
#include "platform/Audio.h"

// ---- Entity registry ----
// The world's list of live entities. Walks that call out to behaviours are
// bracketed by GameLib_BeginEntityWalk() and GameLib_Compactate(); inside one,
// removals only mark their slot and take effect at the closing compaction.

// Appends e (the registry owns it from now on) and marks lighting around it.
// Never fails: ends the program with a message if the list cannot grow.
void GameLib_AddEntity(Entity* e);

// Takes e out of the list without destroying it; the caller owns it again.
// Returns its slot index, or -1 (nothing changed) if e is not listed.
int GameLib_UnrefEntity(Entity* e);

// Takes e out of the list and destroys it, now or at the next compaction if a walk is open.
// Returns 1 if e was listed, 0 (nothing changed) if not.
int GameLib_DelEntity(Entity* e);

// With a removal pending: destroys the removed entities, closes the gaps keeping
// the order, and releases the lock. With none pending: changes nothing, not even the lock.
void GameLib_Compactate();

// Destroys every entity in the list (pending ones included) and empties it, whatever the lock.
void GameLib_DelEnts();

// Calls func on each entity in list order (entities it adds included) until it returns 0.
void GameLib_ForEachEnt(int (*func)(Entity* e));

// Opens a walk: a compaction, then the lock that defers removals.
void GameLib_BeginEntityWalk();

// How many times GameLib_DelEnts has emptied the list: a change says the
// world was built anew.
int GameLib_Builds();

// The list as it is (slot pointers, EntitySlot states, slots in use), for
// saving the world: read only, and valid until the list next changes.
void GameLib_ReadList(Entity* const** ents, const int** states, int* n);

// The list's lock and whether a removal is pending, for saving the world.
void GameLib_GetListState(int* locked, int* pending);

// Replaces the whole list with n slots (pointers and EntitySlot states), the
// lock and the pending flag, as read before: for putting a saved world back,
// whose records already hold their fields. The entities that were listed are
// not destroyed. Everything that was known of the list is forgotten.
void GameLib_ReplaceList(Entity* const* ents, const int* states, int n, int locked, int pending);

// e's position, velocity, flags, mass, radius, light, layer or callbacks were
// changed by a caller other than e's own behaviours and the pair it is called
// for, or by hand between steps: the world sees the change from now on, within
// the running pass too. No failure; e need not be listed.
void GameLib_EntityChanged(Entity* e);

// States of a slot in the list.
enum EntitySlot {
  EntitySlot_Listed = 1,
  EntitySlot_Emptied = 0,   // the pointer is null
  EntitySlot_Removed = -1,  // destroyed at the next compaction
  EntitySlot_Unref = -2     // dropped at the next compaction, not destroyed
};

// Reading the list, for tools that watch a level being played.
int GameLib_NumEntities();         // slots in use, pending ones included
Entity* GameLib_GetEntity(int i);  // pointer in slot i; null if emptied or out of range
int GameLib_EntityState(int i);    // an EntitySlot; EntitySlot_Emptied out of range

// ---- Light propagation ----
// Tints are recomputed lazily: changes only mark entities with EntityFlag_UpdateLight.

// A light source marks every listed entity in the square of half-side its light
// radius around it (itself included); any other entity marks itself.
void GameLib_EntityUpdateLight(Entity* e);

// Sets e's light to (r, g, b, rad) and marks what the old and the new light reach.
void GameLib_EntitySetLight(Entity* e, float r, float g, float b, float rad);

// Recomputes the tint of every listed entity; marks are left as they are.
void GameLib_Iluminate();

// Recomputes the tint of every marked listed entity and clears its mark.
void GameLib_UpdateIlumination();

// ---- World step and game loop ----
// One world step: behaviours, up to ten collision passes and a settling pass,
// one overlap pass, the drawing sort (zorder, then y), then movement and friction.

extern int gamelib_debug;  // nonzero: print the profiling report when a game loop ends

// Profiling of the current (or last) game loop: accumulated microseconds and counts.
extern long long t_proc, t_col, t_over, t_postproc, t_draw;
extern int fproc_count, fdraw_count;

// Opens window, input and audio (an audio failure is ignored), sets the view size
// and the step length 1000 / fps ms. Returns 0 if the window or input fails, else 1.
int GameLib_Init(int w, int h, const char* title, int fps);

// Runs the world in the frame loop until a step returns 0, Escape or window close;
// then prints the profiling report in debug mode. Any callback may be null.
void GameLib_Loop(void (*gameproc)(), void (*gamepostproc)(), void (*gamedraw)());

// Makes the running (or next) step return 0 once all its phases have run.
void GameLib_BreakLoop();

// One world step; needs no window. Returns 0 once the loop is to end, else 1.
int GameLib_ProcLoop();

// The world's clock, microseconds: the platform's clock, less the time the
// world was taken back by (GameLib_SetWorldClock).
long long GameLib_WorldClock();

// The world's clock reads us now, and runs on with the platform's from here.
void GameLib_SetWorldClock(long long us);

// The world's clock at the start of the running or last step: the time
// behaviours go by, the same for all of them within a step.
long long GameLib_StepClock();

// The next step takes us as its clock instead of reading it (a step replayed).
void GameLib_SetStepClock(long long us);

// What the game loop runs for each step of the frame loop: step (returning
// what GameLib_ProcLoop would), or GameLib_ProcLoop itself when null.
void GameLib_SetFrameStep(int (*step)());

// ---- Drawing and camera ----
// The view is a rectangle in world pixels; its top-left corner lands on the window's.

// Draws every entity near the view in list order, relighting marked ones first,
// then the game's draw callback. Needs the window. No failure.
void GameLib_DrawLoop();

// pos[0], pos[1] = world position of the view's top-left corner.
void GameLib_GetPos(int* pos);

// Moves the view's top-left corner to (pos[0], pos[1]); not clamped.
void GameLib_SetPos(int* pos);

// size[0], size[1] = view size in pixels.
void GameLib_GetSize(int* size);

// Sets the view size in pixels (GameLib_Init sets it to the window's).
void GameLib_SetSize(int* size);

// ---- Positional sound ----

// Plays snd as heard from world pixel (x, y) by a listener at the centre of
// the view, panned between two ears; does nothing when out of hearing of both.
// A null snd is passed on to the mixer, which ignores it.
void GameLib_PlaySound(AudioSnd snd, int x, int y);

// While on, GameLib_PlaySound plays nothing (the world is being replayed).
void GameLib_SetSilent(int on);

#endif
