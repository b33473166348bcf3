// Bitmap files checked and loaded as 32-bit pixels.
#ifndef PLATFORM_DRAWBITMAP_H
#define PLATFORM_DRAWBITMAP_H

struct SDL_Surface;

// Most pixels a bitmap may claim: 1024 by 1024 (4 MB as 32-bit pixels), more
// than a picture filling the 640 by 480 window needs. A side may be up to
// 16384 (long animation strips) as long as the product stays within this.
#define DRAW_MAX_IMAGE_PIXELS (1024 * 1024)

// Loads a bitmap file (a "data/..." name through Paths_Data) as 32-bit pixels
// in red, green, blue, alpha byte order; null (two lines printed) if the file is
// missing, corrupt, run-length encoded at a depth the encoding does not have, or
// claims more than DRAW_MAX_IMAGE_PIXELS.
SDL_Surface* Draw_LoadSurface(const char* filename);

#endif
