// Software mixer over the audio device: 16-bit stereo at 44100 Hz, any number
// of mono sounds playing at once with their own left and right volumes.
// The device callback runs on the library's audio thread; the two channel
// lists (and the records on them) are the only state it shares with the main
// thread, and the main thread edits them only under the audio lock.
#include "platform/Audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if SDL_BYTEORDER != SDL_LIL_ENDIAN
#error "The mixer writes its 16-bit little-endian frames as native samples."
#endif
// The mix divides by 256 rounding toward minus infinity with a right shift.
static_assert((-1 >> 8) == -1, "right shift of negative values must be arithmetic");

typedef struct Tag_AudioWave {
  SDL_AudioSpec spec;          // format reported by the wave loader
  Uint32 len;                  // length in samples (16-bit values)
  Uint8* buffer;               // signed 16-bit little-endian mono samples
  struct Tag_AudioWave* next;  // list of loaded sounds, newest first
} AudioWave;

typedef struct Tag_AudioChan {
  AudioWave* wave;             // null once the last samples were mixed
  Uint32 pos;                  // index of the next sample to mix
  Uint8 rightvol;              // 0 to 255
  Uint8 leftvol;               // 0 to 255
  struct Tag_AudioChan* next;  // link in _channels or _free_channels
} AudioChan;

static AudioWave* _waves = NULL;
static AudioChan* _channels = NULL;       // playing or just finished, newest first
static AudioChan* _free_channels = NULL;  // finished, kept for reuse
static int _n_allocated = 0;              // channel records ever allocated

static int _device_open = 0;  // the callback runs on the audio thread
static int _mixing = 0;       // someone calls the callback: device or offline

static const int MixerClamp = 16384;  // half scale: loud overlaps saturate here

static void* Audio_Alloc(size_t size, const char* func) {
  void* p = calloc(1, size);
  if (!p) {
    printf("%s: Failure allocating memory.\n", func);
    exit(1);
  }
  return p;
}

// Volume 0..1 to 0..255, truncated toward zero. Out of range gains stick at
// the nearest end instead of wrapping round in 8 bits (1.01 would be 1).
static Uint8 Audio_Volume(float vol) {
  if (!(vol > 0.0f)) return 0;
  if (vol >= 1.0f) return 255;
  return (Uint8)(int)(vol * 255);
}

static void Audio_Lock() {
  if (_device_open) SDL_LockAudio();
}

static void Audio_Unlock() {
  if (_device_open) SDL_UnlockAudio();
}

int Audio_Init() {
#ifdef _WIN32
  // DirectSound unless the user asked for another back end.
  if (!getenv("SDL_AUDIODRIVER")) _putenv("SDL_AUDIODRIVER=dsound");
#endif
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
    printf("Audio_Init: Failure initializing SDL Audio.\n");
    printf("Audio_Init: SDL Error: %s\n", SDL_GetError());
    return 0;
  }

  SDL_AudioSpec wanted = {};
  SDL_AudioSpec obtained = {};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = Audio_MixerCallback;
  wanted.userdata = NULL;
  if (SDL_OpenAudio(&wanted, &obtained) < 0) {
    printf("Audio_Init: Failure opening audio.\n");
    printf("Audio_Init: SDL Error: %s\n", SDL_GetError());
    return 0;
  }
  // The buffer size obtained is not checked: the callback takes any length.
  if (obtained.format != AUDIO_S16LSB || obtained.freq != 44100 || obtained.channels != 2) {
    printf("Audio_Init: Failure opening audio. (44.1Khz/16b/2c).\n");
    SDL_CloseAudio();
    return 0;
  }

  // Sounds queued offline before this start with the first device buffer.
  _device_open = 1;
  _mixing = 1;
  SDL_PauseAudio(0);
  return 1;
}

void Audio_InitOffline() {
  _mixing = 1;
}

void Audio_Frame() {}

void Audio_MixerCallback(void* udata, unsigned char* stream, int l) {
  (void)udata;
  if (l < 0) return;
  int len = l / 4;  // stereo frames to produce
  memset(stream, 0, (size_t)l);
  Sint16* out = (Sint16*)stream;

  AudioChan* prevchan = NULL;
  AudioChan* chan = _channels;
  while (chan) {
    AudioChan* next = chan->next;
    if (!chan->wave) {
      // Finished in an earlier call: retire it to the free list.
      if (prevchan)
        prevchan->next = next;
      else
        _channels = next;
      chan->next = _free_channels;
      _free_channels = chan;
      chan = next;
      continue;
    }

    const Sint16* samples = (const Sint16*)chan->wave->buffer + chan->pos;
    Uint32 chan_remain = chan->wave->len - chan->pos;
    Uint32 len_mix;
    if (chan_remain > (Uint32)len) {
      len_mix = (Uint32)len;
    } else {
      len_mix = chan_remain;
      chan->wave = NULL;  // retired by the next call, not this one
    }

    const int leftvol = chan->leftvol;
    const int rightvol = chan->rightvol;
    for (Uint32 i = 0; i < len_mix; i++) {
      const int s = samples[i];
      int temp = out[2 * i] + ((s * leftvol) >> 8);
      out[2 * i] = (Sint16)(temp > MixerClamp    ? MixerClamp
                            : temp < -MixerClamp ? -MixerClamp
                                                 : temp);
      temp = out[2 * i + 1] + ((s * rightvol) >> 8);
      out[2 * i + 1] = (Sint16)(temp > MixerClamp    ? MixerClamp
                                : temp < -MixerClamp ? -MixerClamp
                                                     : temp);
    }
    chan->pos += len_mix;
    prevchan = chan;
    chan = next;
  }
}

AudioSnd Audio_LoadSound(const char* filename) {
  AudioWave* wave = (AudioWave*)Audio_Alloc(sizeof(AudioWave), "Audio_LoadSound");

  // The loader closes the file; a file that cannot be opened fails the same way.
  SDL_RWops* file = SDL_RWFromFile(filename, "rb");
  if (!file || !SDL_LoadWAV_RW(file, 1, &wave->spec, &wave->buffer, &wave->len)) {
    printf("Audio_LoadSound: Failure Loading sound: %s\n", filename);
    printf("Audio_LoadSound: SDL Error: %s\n", SDL_GetError());
    free(wave);
    return NULL;
  }
  if (wave->spec.format != AUDIO_S16LSB || wave->spec.freq != 44100 || wave->spec.channels != 1) {
    printf("Audio_LoadSound: Failure opening sound. (44.1Khz/16b/1c).\n");
    SDL_FreeWAV(wave->buffer);
    free(wave);
    return NULL;
  }

  wave->len /= 2;  // bytes to samples; an odd last byte is dropped
  wave->next = _waves;
  _waves = wave;
  return wave;
}

void Audio_PlaySound(AudioSnd snd, float leftvol, float rightvol) {
  if (!snd || !_mixing) return;

  Audio_Lock();
  AudioChan* chan = _free_channels;
  if (chan) _free_channels = chan->next;
  Audio_Unlock();
  if (!chan) {
    chan = (AudioChan*)Audio_Alloc(sizeof(AudioChan), "Audio_PlaySound");
    _n_allocated++;
  }

  // Off both lists now, so the callback cannot see these writes half done.
  chan->wave = (AudioWave*)snd;
  chan->pos = 0;
  chan->rightvol = Audio_Volume(rightvol);
  chan->leftvol = Audio_Volume(leftvol);

  Audio_Lock();
  chan->next = _channels;
  _channels = chan;
  Audio_Unlock();
}

void Audio_GetChannels(int* playing, int* free_count, int* allocated) {
  int n_playing = 0;
  int n_free = 0;
  Audio_Lock();
  for (AudioChan* c = _channels; c; c = c->next) n_playing++;
  for (AudioChan* c = _free_channels; c; c = c->next) n_free++;
  Audio_Unlock();
  if (playing) *playing = n_playing;
  if (free_count) *free_count = n_free;
  if (allocated) *allocated = _n_allocated;
}
