// Software mixer over the audio device: 16-bit stereo at 44100 Hz, any number
// of mono sounds playing at once with their own left and right volumes.
#include "platform/Audio.h"

void Audio_Frame() {}
