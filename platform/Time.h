// Microsecond clock and precise pause.
#ifndef PLATFORM_TIME_H
#define PLATFORM_TIME_H

#endif
