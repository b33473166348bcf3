// The window's picture read back: as pixels, or written to a bitmap file.
#ifndef PLATFORM_DRAWSHOT_H
#define PLATFORM_DRAWSHOT_H

// Copies what has been drawn so far in the window, before it is shown, into
// rgba: width x height pixels of red, green, blue, alpha bytes, top row first.
// Does nothing before Draw_Init.
void Draw_ReadPixels(unsigned char* rgba);

// Writes the window's current content, upright, to a bitmap file; reports
// nothing. A web page has no folder for it and writes nothing.
void Draw_SaveScreenshoot(const char* filename);

#endif
