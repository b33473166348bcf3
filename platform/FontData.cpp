// The built-in 8 by 8 glyph table.
#include "platform/FontData.h"

static const unsigned char kBlank[FontData_Size] = {};
const unsigned char* const fontdata_8x8 = kBlank;
