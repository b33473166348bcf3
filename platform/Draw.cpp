// Window, frame loop, images, text and screenshots.
#include "platform/Draw.h"

int Draw_Init(int, int, const char*, int) { return 0; }
void Draw_Loop(int (*)(), void (*)()) {}
void Draw_Clean(unsigned char, unsigned char, unsigned char) {}
void Draw_GetScreenSize(int* w, int* h) { *w = 0; *h = 0; }
SDL_Surface* Draw_LoadSurface(const char*) { return nullptr; }
unsigned int Draw_UploadGLTexture(SDL_Surface*) { return 0; }
DrawImg Draw_LoadImage(const char*) { return nullptr; }
void Draw_GetSize(DrawImg, int*, int*) {}
void Draw_SetOffset(DrawImg, int, int) {}
void Draw_GetOffset(DrawImg, int*, int*) {}
void Draw_DrawImg(DrawImg, int, int) {}
void Draw_DrawImgPart(DrawImg, int, int, int, int) {}
void Draw_SetColor(float, float, float, float) {}
void Draw_SaveScreenshoot(const char*) {}
SDL_Surface* Draw_DefaultFontSurface(unsigned char, unsigned char, unsigned char, unsigned char) { return nullptr; }
DrawFnt Draw_DefaultFont(unsigned char, unsigned char, unsigned char, unsigned char) { return nullptr; }
DrawFnt Draw_LoadFont(const char*, int, int) { return nullptr; }
void Draw_DrawText(DrawFnt, const char*, int, int) {}
