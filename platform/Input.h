// Keyboard and mouse as logical keys and a direction.
#ifndef PLATFORM_INPUT_H
#define PLATFORM_INPUT_H

#endif
