// Sprite-strip animations and their players.
#include "platform/Anim.h"

Anim Anim_LoadAnim(const char*, int, float) { return nullptr; }
int Anim_GetTime(Anim) { return 0; }
void Anim_GetSize(Anim, int*, int*) {}
void Anim_SetOffset(Anim, int, int) {}
void Anim_GetOffset(Anim, int*, int*) {}
void Anim_Draw(Anim, int, int, int) {}
void AnimPlay_Copy(AnimPlay* ad, AnimPlay* ao) { *ad = *ao; }
void AnimPlay_SetImg(AnimPlay* ap, DrawImg img) { ap->anim = nullptr; ap->img = img; ap->time_ms = 0; }
void AnimPlay_SetAnim(AnimPlay* ap, Anim ani) { ap->anim = ani; ap->img = nullptr; ap->time_ms = 0; }
void AnimPlay_Draw(AnimPlay*, int, int) {}
void AnimPlay_GetOffset(AnimPlay*, int*, int*) {}
void AnimPlay_GetSize(AnimPlay*, int*, int*) {}
void AnimPlay_IncTime(AnimPlay* ani, int t) { if (ani->anim) ani->time_ms += t; }
