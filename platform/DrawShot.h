// The window's picture read back: as pixels, or written to a bitmap file.
#ifndef PLATFORM_DRAWSHOT_H
#define PLATFORM_DRAWSHOT_H

// Copies what has been drawn so far in the window, before it is shown, into
// rgba: width x height pixels of red, green, blue, alpha bytes, top row first.
// Does nothing before Draw_Init.
void Draw_ReadPixels(unsigned char* rgba);

// Writes the window's current content, upright, to a bitmap file, through a
// temporary file moved over it (Sys_ReplaceFile), so an earlier shot survives
// a failure. 1 when written; 0 on failure, with one line for a run of failed
// shots. A web page has no folder for it: 0, nothing written or said.
int Draw_SaveScreenshoot(const char* filename);

#endif
