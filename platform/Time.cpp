// Microsecond clock and precise pause.
#include "platform/Time.h"
