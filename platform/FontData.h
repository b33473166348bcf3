// The built-in 8 by 8 glyph table.
#ifndef PLATFORM_FONTDATA_H
#define PLATFORM_FONTDATA_H

#endif
