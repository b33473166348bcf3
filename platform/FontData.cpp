// The built-in 8 by 8 glyph table.
#include "platform/FontData.h"
