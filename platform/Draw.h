// Window, frame loop, images, text and screenshots.
// Screen coordinates are pixels, origin at the window's top-left corner, y down.
// Handles are null when loading failed; every call given a null handle does
// nothing (queries leave their outputs untouched).
#ifndef PLATFORM_DRAW_H
#define PLATFORM_DRAW_H

struct SDL_Surface;

typedef void* DrawImg;  // an image with its drawing offset
typedef void* DrawFnt;  // a fixed-width bitmap font; also usable as a DrawImg

// Opens the window with a GL context and sets the drawing state; fps (> 0) is the
// number of process steps per second. 1 on success, 0 (message printed) on failure.
int Draw_Init(int width, int height, const char* title, int fps);

// Makes Draw_Init give the window the icon in this 32-bit bitmap file (with
// alpha); a missing file prints the loader's two lines and the window has none.
// Null, the default, for no icon. Call before Draw_Init; the name is kept.
void Draw_SetWindowIcon(const char* filename);

// With on non-zero, Draw_Init enlarges the window by the largest whole factor
// that fits the desktop, pixels kept crisp (the picture is still drawn at the
// size asked for), unless SDL12COMPAT_WINDOW_SCALING or SDL12COMPAT_SCALE_METHOD
// are set by the player: each one set is kept. Call before Draw_Init.
void Draw_SetFitDesktop(int on);

// Runs the frame loop until proc returns 0, Escape is pressed or the window is
// closed. proc (may be null) is one fixed step; draw (not null) draws one frame.
void Draw_Loop(int (*proc)(), void (*draw)());

// Clears the colour buffer to (r, g, b) / 256.
void Draw_Clean(unsigned char r, unsigned char g, unsigned char b);

// Closes the window and every subsystem, stopping the audio device's thread
// first; call once, last, before the program returns. Safe without Draw_Init.
void Draw_Quit();

// Calls leave when the player may go without the loops ending, so that it can
// save: in a web page, when the page is hidden or closed. Never on the desktop,
// whose window close ends the loops. Null: nothing is called.
void Draw_SetLeave(void (*leave)());

// Size of the window opened by Draw_Init (0 by 0 before it).
void Draw_GetScreenSize(int* w, int* h);

// Most pixels a bitmap may claim: 1024 by 1024 (4 MB as 32-bit pixels), more
// than a picture filling the 640 by 480 window needs. A side may be up to
// 16384 (long animation strips) as long as the product stays within this.
#define DRAW_MAX_IMAGE_PIXELS (1024 * 1024)

// Loads a bitmap file as 32-bit pixels in red, green, blue, alpha byte order;
// null (two lines printed) if the file is missing, corrupt, run-length encoded
// at a depth the encoding does not have, or claims more than DRAW_MAX_IMAGE_PIXELS.
SDL_Surface* Draw_LoadSurface(const char* filename);

// Creates a texture from a 32-bit surface's pixels; returns the texture name (0 for null).
unsigned int Draw_UploadGLTexture(SDL_Surface* surf);

// Loads an image with offset (0, 0); null (two lines printed) on failure.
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
// Sets the colour that multiplies everything drawn afterwards (alpha included).
void Draw_SetColor(float r, float g, float b, float a);

// Copies what has been drawn so far in the window, before it is shown, into
// rgba: width x height pixels of red, green, blue, alpha bytes, top row first.
// Does nothing before Draw_Init.
void Draw_ReadPixels(unsigned char* rgba);
// Writes the window's current content, upright, to a bitmap file; reports nothing.
void Draw_SaveScreenshoot(const char* filename);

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
