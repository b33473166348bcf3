// Window, frame loop, images, text and screenshots.
#include "platform/Draw.h"
