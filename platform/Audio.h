// Software mixer over the audio device: 16-bit stereo at 44100 Hz, any number
// of mono sounds playing at once with their own left and right volumes.
// The game loads its sounds once and keeps them; there is no stop, loop or pitch.
#ifndef PLATFORM_AUDIO_H
#define PLATFORM_AUDIO_H

#include <stddef.h>

// A loaded sound; null when loading failed, and playing null does nothing.
typedef void* AudioSnd;

// What the header of a wave file says: its sample format and where the samples lie.
typedef struct {
  int format;     // format tag of the "fmt " chunk (1: integer PCM)
  int channels;   // samples per frame
  int rate;       // frames per second
  int bits;       // bits per sample
  size_t offset;  // first byte of the "data" chunk's samples, from the start of the file
  size_t size;    // bytes of samples; offset + size never exceeds the file
} AudioWaveInfo;

// Largest wave file Audio_LoadSound reads (a sound effect is far smaller).
constexpr int Audio_MaxWaveBytes = 16 * 1024 * 1024;

// Checks the RIFF header of the wave file image bytes[0..size): every chunk up to
// "data" fits in the file and a "fmt " chunk of at least 16 bytes comes before it.
// 1 with *info filled; 0 with a one-line reason (no newline) in why[0..whylen).
// Reads nothing outside the image and allocates nothing; does not judge the format.
int Audio_CheckWave(const unsigned char* bytes, size_t size, AudioWaveInfo* info, char* why,
                    size_t whylen);

// Opens and starts the device (16-bit stereo, 44100 Hz, 1024-frame buffers).
// Returns 1, or 0 after printing why; the game then runs silent. An
// SDL_AUDIODRIVER already in the environment is respected.
int Audio_Init();

// The per-frame hook of the frame loop; the mixer runs in the device callback,
// so there is nothing to do here.
void Audio_Frame();

// Loads a 16-bit mono 44100 Hz wave file. Returns null (after printing the
// file name and the reason) when it is missing, unreadable, larger than
// Audio_MaxWaveBytes, fails Audio_CheckWave or holds another format.
AudioSnd Audio_LoadSound(const char* filename);

// Releases a loaded sound and its samples; the handle is dead afterwards.
// 0 (nothing done) for null or while a channel still plays it, else 1.
int Audio_FreeSound(AudioSnd snd);

// Starts one playing instance of snd with volumes 0 to 1 (x 255, truncated;
// outside 0..1 held at the nearest end).
// Does nothing for a null snd, or while no mixer is open (see Audio_Init and
// Audio_InitOffline), so nothing piles up unmixed.
void Audio_PlaySound(AudioSnd snd, float leftvol, float rightvol);

// The device callback: fills len bytes of stream with frames of two signed
// 16-bit little-endian samples (left, right) mixed from the playing sounds,
// and retires the sounds that finished in the previous call. udata is unused.
void Audio_MixerCallback(void* udata, unsigned char* stream, int len);

// Scales the whole mix by vol, 0 (silence) to 1 (as mixed, the default),
// held at the nearest end outside that; rounded to 1/256. Takes effect from
// the next device buffer. Sounds still play (and end) while it is 0.
void Audio_SetMasterVolume(float vol);

// The scale set by Audio_SetMasterVolume, as the mixer applies it (k / 256).
float Audio_GetMasterVolume();

// Opens the mixer without a device: Audio_PlaySound then queues sounds that
// the caller mixes by calling Audio_MixerCallback itself (offline rendering,
// tests). Does nothing once the device is open.
void Audio_InitOffline();

// Reports the channel records: playing (or just finished), on the free list,
// and ever allocated. Null pointers are skipped. Never fails.
void Audio_GetChannels(int* playing, int* free_count, int* allocated);

#endif
