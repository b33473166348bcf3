// Sprite-strip animations and their players.
// An animation is a strip of equally wide frames played in a loop; a player shows
// an animation (with its own elapsed time) or a still image, borrowing both.
#ifndef PLATFORM_ANIM_H
#define PLATFORM_ANIM_H

#include "platform/DrawGL.h"

typedef void* Anim;

typedef struct AnimPlay {
  Anim anim;    // the animation shown, or null
  DrawImg img;  // the still image shown when anim is null, or null
  int time_ms;  // milliseconds the animation has played for this player
} AnimPlay;

// Loads a strip of frames (>= 1) played at fps (0 < fps <= 1000) frames per second;
// null (message printed) if the image cannot be loaded or the counts are out of range.
Anim Anim_LoadAnim(const char* fichero, int frames, float fps);

// Length of one whole cycle in milliseconds (0 for null).
int Anim_GetTime(Anim a);

// Width of one frame and height of the strip.
void Anim_GetSize(Anim a, int* w, int* h);

// Sets the drawing offset of the strip image.
void Anim_SetOffset(Anim a, int x, int y);

// Reads the drawing offset of the strip image.
void Anim_GetOffset(Anim a, int* x, int* y);

// Draws the frame shown time_ms into the cycle at (x, y).
void Anim_Draw(Anim a, int time_ms, int x, int y);

// Copies all three fields, time included, so the copy keeps the phase.
void AnimPlay_Copy(AnimPlay* ad, AnimPlay* ao);

// Shows a still image: anim = null, img = img, time_ms = 0.
void AnimPlay_SetImg(AnimPlay* ap, DrawImg img);

// Shows an animation from its start: anim = ani, img = null, time_ms = 0.
void AnimPlay_SetAnim(AnimPlay* ap, Anim ani);

// Draws the animation's current frame, else the image, else nothing.
void AnimPlay_Draw(AnimPlay* ani, int x, int y);

// Offset of what the player shows; outputs untouched when it shows nothing.
void AnimPlay_GetOffset(AnimPlay* ani, int* x, int* y);

// Size of what the player shows; outputs untouched when it shows nothing.
void AnimPlay_GetSize(AnimPlay* ani, int* w, int* h);

// Advances an animation's time by t milliseconds; a still image keeps its time.
void AnimPlay_IncTime(AnimPlay* ani, int t);

#endif
