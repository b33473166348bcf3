// Images and text drawn as textured quads in the window.
// Screen coordinates are pixels, origin at the window's top-left corner, y down.
// Handles are null when loading failed; every call given a null handle does
// nothing (queries leave their outputs untouched).
#ifndef PLATFORM_DRAWGL_H
#define PLATFORM_DRAWGL_H

struct SDL_Surface;

typedef void* DrawImg;  // an image with its drawing offset
typedef void* DrawFnt;  // a fixed-width bitmap font; also usable as a DrawImg

// Creates a texture from a 32-bit surface's pixels; returns the texture name (0 for null).
unsigned int Draw_UploadGLTexture(SDL_Surface* surf);

// Loads an image (Draw_LoadSurface) with offset (0, 0); null (two lines printed) on failure.
DrawImg Draw_LoadImage(const char* filename);

// Width and height of the image in pixels.
void Draw_GetSize(DrawImg img, int* w, int* h);

// Sets the drawing offset added to every drawing position of this (shared) image.
void Draw_SetOffset(DrawImg img, int x, int y);

// Reads the drawing offset.
void Draw_GetOffset(DrawImg img, int* x, int* y);

// Draws the whole image with its top-left pixel at (x + offset x, y + offset y).
void Draw_DrawImg(DrawImg img, int x, int y);

// Draws slice i, w pixels wide and the image's full height, of a horizontal strip.
void Draw_DrawImgPart(DrawImg img, int x, int y, int w, int i);

// The smallest rectangle holding every pixel of the image that is not fully
// transparent, relative to its top-left pixel: box = x, y, w, h. 0 (box
// untouched) for a null or wholly transparent image, else 1.
int Draw_GetOpaqueBox(DrawImg img, int* box);

// Fills the rectangle of w by h pixels whose top-left corner is (x, y) with
// the current colour; nothing for an empty one.
void Draw_FillRect(int x, int y, int w, int h);

// Sets the colour that multiplies everything drawn afterwards (alpha included).
void Draw_SetColor(float r, float g, float b, float a);

// The 2048 by 8 glyph strip of the built-in font, inked in (r, g, b, a) on a
// transparent background; never null (running out of memory ends the program).
SDL_Surface* Draw_DefaultFontSurface(unsigned char r, unsigned char g, unsigned char b,
                                     unsigned char a);

// The built-in 8 by 8 font in the given colour, codes 0 to 255.
DrawFnt Draw_DefaultFont(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

// A font from a bitmap strip holding the glyphs of codes min to max - 1;
// null (message printed) if the file cannot be loaded or max <= min.
DrawFnt Draw_LoadFont(const char* fichero, int min, int max);

// Draws a zero-terminated text on one line, first glyph's top-left at (x, y).
void Draw_DrawText(DrawFnt f, const char* text, int x, int y);

#endif
