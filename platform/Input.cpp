// Keyboard and mouse as logical keys and a direction.
#include "platform/Input.h"
