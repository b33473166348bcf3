// Sprite-strip animations and their players.
// Depends on: Draw for loading the strip and drawing its slices, Sys for memory.
#include "platform/Anim.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/Sys.h"

struct Animation {
  DrawImg img;  // the strip; its offset is the animation's drawing offset
  int w;        // width of one frame in pixels
  float fps;
  int frames;
  int ftime;  // milliseconds per frame, truncated
  int time;   // milliseconds per cycle: ftime * frames
};

Anim Anim_LoadAnim(const char* fichero, int frames, float fps) {
  // Out-of-range counts would make ftime or time zero and Anim_Draw divide by it.
  if (frames < 1 || !(fps > 0.0f && fps <= 1000.0f)) {
    printf("Anim_LoadAnim: Invalid animation %s: %d frames at %g fps.\n", fichero, frames,
           (double)fps);
    return nullptr;
  }
  DrawImg img = Draw_LoadImage(fichero);
  if (!img) return nullptr;
  int width = 0, height = 0;
  Draw_GetSize(img, &width, &height);
  Animation* a = (Animation*)Sys_Alloc("Anim_LoadAnim", sizeof(Animation));
  a->img = img;
  a->w = width / frames;
  a->fps = fps;
  a->frames = frames;
  a->ftime = (int)(1000.0 / fps);
  a->time = a->ftime * frames;
  return a;
}

int Anim_GetTime(Anim a) {
  if (!a) return 0;
  return ((Animation*)a)->time;
}

void Anim_GetSize(Anim a, int* w, int* h) {
  if (!a) return;
  Animation* an = (Animation*)a;
  int sw = 0, sh = 0;
  Draw_GetSize(an->img, &sw, &sh);
  *w = an->w;
  *h = sh;
}

void Anim_SetOffset(Anim a, int x, int y) {
  if (!a) return;
  Draw_SetOffset(((Animation*)a)->img, x, y);
}

void Anim_GetOffset(Anim a, int* x, int* y) {
  if (!a) return;
  Draw_GetOffset(((Animation*)a)->img, x, y);
}

void Anim_Draw(Anim a, int time_ms, int x, int y) {
  if (!a) return;
  Animation* an = (Animation*)a;
  int frame = (time_ms % an->time) / an->ftime;
  Draw_DrawImgPart(an->img, x, y, an->w, frame);
}

void AnimPlay_Copy(AnimPlay* ad, AnimPlay* ao) {
  ad->anim = ao->anim;
  ad->img = ao->img;
  ad->time_ms = ao->time_ms;
}

void AnimPlay_SetImg(AnimPlay* ap, DrawImg img) {
  ap->anim = nullptr;
  ap->img = img;
  ap->time_ms = 0;
}

void AnimPlay_SetAnim(AnimPlay* ap, Anim ani) {
  ap->anim = ani;
  ap->img = nullptr;
  ap->time_ms = 0;
}

void AnimPlay_Draw(AnimPlay* ani, int x, int y) {
  if (ani->anim)
    Anim_Draw(ani->anim, ani->time_ms, x, y);
  else if (ani->img)
    Draw_DrawImg(ani->img, x, y);
}

void AnimPlay_GetOffset(AnimPlay* ani, int* x, int* y) {
  if (ani->anim)
    Anim_GetOffset(ani->anim, x, y);
  else if (ani->img)
    Draw_GetOffset(ani->img, x, y);
}

void AnimPlay_GetSize(AnimPlay* ani, int* w, int* h) {
  if (ani->anim)
    Anim_GetSize(ani->anim, w, h);
  else if (ani->img)
    Draw_GetSize(ani->img, w, h);
}

void AnimPlay_IncTime(AnimPlay* ani, int t) {
  if (ani->anim) ani->time_ms += t;
}
