// Software mixer over the audio device: 16-bit stereo at 44100 Hz, any number
// of mono sounds playing at once with their own left and right volumes.
#ifndef PLATFORM_AUDIO_H
#define PLATFORM_AUDIO_H

// The per-frame hook of the frame loop; the mixer runs in the device callback,
// so there is nothing to do here.
void Audio_Frame();

#endif
