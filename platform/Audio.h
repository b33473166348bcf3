// Software mixer over the audio device: 16-bit stereo at 44100 Hz, any number
// of mono sounds playing at once with their own left and right volumes.
// Sounds are loaded once and never released; there is no stop, loop or pitch.
#ifndef PLATFORM_AUDIO_H
#define PLATFORM_AUDIO_H

// A loaded sound; null when loading failed, and playing null does nothing.
typedef void* AudioSnd;

// Opens and starts the device (16-bit stereo, 44100 Hz, 1024-frame buffers).
// Returns 1, or 0 after printing why; the game then runs silent. An
// SDL_AUDIODRIVER already in the environment is respected.
int Audio_Init();

// The per-frame hook of the frame loop; the mixer runs in the device callback,
// so there is nothing to do here.
void Audio_Frame();

// Loads a 16-bit mono 44100 Hz wave file. Returns null (after printing the
// file name and the reason) when it is missing, unreadable or another format.
AudioSnd Audio_LoadSound(const char* filename);

// Starts one playing instance of snd with volumes 0 to 1 (x 255, truncated;
// outside 0..1 held at the nearest end).
// Does nothing for a null snd, or while no mixer is open (see Audio_Init and
// Audio_InitOffline), so nothing piles up unmixed.
void Audio_PlaySound(AudioSnd snd, float leftvol, float rightvol);

// The device callback: fills len bytes of stream with frames of two signed
// 16-bit little-endian samples (left, right) mixed from the playing sounds,
// and retires the sounds that finished in the previous call. udata is unused.
void Audio_MixerCallback(void* udata, unsigned char* stream, int len);

// Opens the mixer without a device: Audio_PlaySound then queues sounds that
// the caller mixes by calling Audio_MixerCallback itself (offline rendering,
// tests). Does nothing once the device is open.
void Audio_InitOffline();

// Reports the channel records: playing (or just finished), on the free list,
// and ever allocated. Null pointers are skipped. Never fails.
void Audio_GetChannels(int* playing, int* free_count, int* allocated);

#endif
