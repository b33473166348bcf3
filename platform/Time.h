// Microsecond clock and precise pause.
// The clock and the sleep behind the pause can be replaced (Time_SetSource,
// Time_SetSleep), so that a frame loop can be driven by a clock of our own
// choosing, a recorded one or a simulated one, without waiting for real time.
#ifndef PLATFORM_TIME_H
#define PLATFORM_TIME_H

// Current time in microseconds from an arbitrary origin (monotonic); never fails.
long long Time_GetTime();

// Returns at the first clock reading strictly later than now + pausa microseconds:
// sleeps whole milliseconds while more than 1000 us remain, then yields.
void Time_Pause(int pausa);

// Makes Time_GetTime return now() instead of the monotonic clock; null restores it.
void Time_SetSource(long long (*now)());

// Makes Time_Pause call sleep(ms) instead of the platform's delay (ms > 0) and
// yield (ms == 0); null restores them.
void Time_SetSleep(void (*sleep)(int ms));

#endif
