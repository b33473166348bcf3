// The built-in 8 by 8 glyph table.
#ifndef PLATFORM_FONTDATA_H
#define PLATFORM_FONTDATA_H

// 256 glyphs of 8 rows: byte k * 8 + y is row y (top first) of code k, most
// significant bit leftmost, set bit inked. Inked pixels stay in rows and columns 0 to 6.
extern const unsigned char* const fontdata_8x8;
constexpr int FontData_Size = 2048;

#endif
