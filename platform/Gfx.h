// The GL calls in which the desktop's OpenGL and the browser's emulation of it
// over WebGL differ: context attributes, hints, texture upload and the
// textured quads everything is drawn with. The desktop build compiles
// Gfx.cpp, the web build web/Gfx.cpp.
#ifndef PLATFORM_GFX_H
#define PLATFORM_GFX_H

struct SDL_Surface;

// The build's own context attributes, requested before the video mode is set.
void Gfx_SetAttributes();

// The build's own drawing hints, set once the context exists.
void Gfx_SetHints();

// Creates a texture from a 32-bit surface's pixels, red, green, blue, alpha
// bytes; returns the texture name, left bound (0 for null).
unsigned int Gfx_Texture(SDL_Surface* surf);

// One textured quad from (x1, y1) to (x2, y2) in window coordinates (y up),
// showing u1..u2 of the texture across and all of it down, wound
// counter-clockwise so that it faces the viewer, in the current colour.
void Gfx_Quad(unsigned int tex, int x1, int y1, int x2, int y2, float u1, float u2);

// Sets the colour that multiplies every quad drawn afterwards (alpha included).
void Gfx_SetColor(float r, float g, float b, float a);

// Sends the quads held back so far, if the build holds any back.
void Gfx_Flush();

#endif
