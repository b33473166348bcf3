// Decodes a bitmap file whose header has been checked into red, green, blue,
// alpha pixels. The desktop build compiles BitmapDecode.cpp (the library's
// loader), the web build web/BitmapDecode.cpp (its own decoder).
#ifndef PLATFORM_BITMAPDECODE_H
#define PLATFORM_BITMAPDECODE_H

struct SDL_Surface;

// The file's pixels in a software surface of red, green, blue, alpha bytes,
// opaque where the file has no alpha; size is the file's length in bytes.
// Null, with the reason set as the SDL error, on failure.
SDL_Surface* BitmapDecode_Load(const char* filename, long long size);

#endif
