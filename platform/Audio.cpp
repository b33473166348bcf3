// Software mixer over the audio device: 16-bit stereo at 44100 Hz, any number
// of mono sounds playing at once with their own left and right volumes.
// The device callback runs on the library's audio thread; the two channel
// lists (and the records on them) are the only state it shares with the main
// thread, and the main thread edits them only under the audio lock.
// Depends on: SDL 1.2 (audio device, wave loader), Sys for memory.
#include "platform/Audio.h"

#include <SDL.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "platform/Sys.h"

#include "platform/Paths.h"

#if SDL_BYTEORDER != SDL_LIL_ENDIAN
#error "The mixer writes its 16-bit little-endian frames as native samples."
#endif
// Every x86-64 processor has SSE2; elsewhere the mixer runs the plain loop.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define AUDIO_MIX_SSE2 1
#else
#define AUDIO_MIX_SSE2 0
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

static AudioWave* _waves = nullptr;
static AudioChan* _channels = nullptr;       // playing or just finished, newest first
static AudioChan* _free_channels = nullptr;  // finished, kept for reuse
static int _n_allocated = 0;                 // channel records ever allocated

static int _device_open = 0;  // the callback runs on the audio thread
static int _mixing = 0;       // someone calls the callback: device or offline

constexpr int kMixerClamp = 16384;  // half scale: loud overlaps saturate here

// The player's volume over the whole mix, 0 to 256 (256 leaves every sample as
// mixed). Written by the main thread, read once per device buffer.
static std::atomic<int> _master{256};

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
  wanted.userdata = nullptr;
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

// Adds n mono samples at two volumes into n stereo frames, each sum clamped
// at half scale: the plain loop, for any processor.
static void Audio_MixPlain(Sint16* out, const Sint16* samples, Uint32 n, int leftvol,
                           int rightvol) {
  for (Uint32 i = 0; i < n; i++) {
    const int s = samples[i];
    int temp = out[2 * i] + ((s * leftvol) >> 8);
    out[2 * i] = (Sint16)(temp > kMixerClamp    ? kMixerClamp
                          : temp < -kMixerClamp ? -kMixerClamp
                                                : temp);
    temp = out[2 * i + 1] + ((s * rightvol) >> 8);
    out[2 * i + 1] = (Sint16)(temp > kMixerClamp    ? kMixerClamp
                              : temp < -kMixerClamp ? -kMixerClamp
                                                    : temp);
  }
}

#if AUDIO_MIX_SSE2
// The same sums eight frames at a time. (s * vol) >> 8 fits 16 bits, so it is
// put together from the two halves of the 32-bit product; the 16-bit add
// saturates only beyond the clamp, which then gives what the wide sum would.
static void Audio_MixChannel(Sint16* out, const Sint16* samples, Uint32 n, int leftvol,
                             int rightvol) {
  const __m128i vol =
      _mm_set_epi16((short)rightvol, (short)leftvol, (short)rightvol, (short)leftvol,
                    (short)rightvol, (short)leftvol, (short)rightvol, (short)leftvol);
  const __m128i hi = _mm_set1_epi16(kMixerClamp), lo = _mm_set1_epi16(-kMixerClamp);
  Uint32 i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i s = _mm_loadu_si128((const __m128i*)(samples + i));
    __m128i pair[2] = {_mm_unpacklo_epi16(s, s), _mm_unpackhi_epi16(s, s)};
    for (int k = 0; k < 2; k++) {
      __m128i plo = _mm_mullo_epi16(pair[k], vol), phi = _mm_mulhi_epi16(pair[k], vol);
      __m128i add = _mm_or_si128(_mm_slli_epi16(phi, 8), _mm_srli_epi16(plo, 8));
      __m128i* at = (__m128i*)(out + 2 * i + 8 * k);
      __m128i sum = _mm_adds_epi16(_mm_loadu_si128(at), add);
      _mm_storeu_si128(at, _mm_min_epi16(_mm_max_epi16(sum, lo), hi));
    }
  }
  Audio_MixPlain(out + 2 * i, samples + i, n - i, leftvol, rightvol);
}
#else
static void Audio_MixChannel(Sint16* out, const Sint16* samples, Uint32 n, int leftvol,
                             int rightvol) {
  Audio_MixPlain(out, samples, n, leftvol, rightvol);
}
#endif

void Audio_MixerCallback(void* udata, unsigned char* stream, int l) {
  (void)udata;
  if (l < 0) return;
  int len = l / 4;  // stereo frames to produce
  memset(stream, 0, (size_t)l);
  Sint16* out = (Sint16*)stream;

  AudioChan* prevchan = nullptr;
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
      chan->wave = nullptr;  // retired by the next call, not this one
    }

    Audio_MixChannel(out, samples, len_mix, chan->leftvol, chan->rightvol);
    chan->pos += len_mix;
    prevchan = chan;
    chan = next;
  }

  // After the clamp, so the mix saturates as it always has and only gets quieter.
  int master = _master.load(std::memory_order_relaxed);
  if (master < 256) {
    for (int i = 0; i < 2 * len; i++) out[i] = (Sint16)((out[i] * master) >> 8);
  }
}

void Audio_SetMasterVolume(float vol) {
  int m = !(vol > 0.0f) ? 0 : vol >= 1.0f ? 256 : (int)(vol * 256.0f + 0.5f);
  _master.store(m, std::memory_order_relaxed);
}

float Audio_GetMasterVolume() {
  return _master.load(std::memory_order_relaxed) / 256.0f;
}

static unsigned Audio_U16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}
static unsigned Audio_U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned)p[3] << 24);
}

// A chunk id for messages: its four bytes, anything unprintable as '?'.
static void Audio_ChunkName(const unsigned char* id, char out[5]) {
  for (int i = 0; i < 4; i++) out[i] = (id[i] >= 32 && id[i] < 127) ? (char)id[i] : '?';
  out[4] = 0;
}

int Audio_CheckWave(const unsigned char* bytes, size_t size, AudioWaveInfo* info, char* why,
                    size_t whylen) {
  if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
    snprintf(why, whylen, "not a RIFF wave file (%llu bytes)", (unsigned long long)size);
    return 0;
  }
  // 64-bit arithmetic: no claimed size can wrap the sums below.
  unsigned long long riff = Audio_U32(bytes + 4);
  if (riff < 4 || riff > size - 8) {
    snprintf(why, whylen, "the RIFF chunk claims %llu bytes, the file holds %llu after its header",
             riff, (unsigned long long)(size - 8));
    return 0;
  }
  unsigned long long end = 8 + riff;
  unsigned long long pos = 12;
  bool have_fmt = false;
  while (pos + 8 <= end) {
    const unsigned char* id = bytes + pos;
    unsigned long long len = Audio_U32(bytes + pos + 4);
    char name[5];
    Audio_ChunkName(id, name);
    if (len > end - pos - 8) {
      snprintf(why, whylen, "the \"%s\" chunk at byte %llu claims %llu bytes, %llu remain", name,
               pos, len, end - pos - 8);
      return 0;
    }
    const unsigned char* body = id + 8;
    if (memcmp(id, "fmt ", 4) == 0 && !have_fmt) {
      if (len < 16) {
        snprintf(why, whylen, "the \"fmt \" chunk holds %llu bytes, fewer than 16", len);
        return 0;
      }
      info->format = (int)Audio_U16(body);
      info->channels = (int)Audio_U16(body + 2);
      info->rate = (int)(Audio_U32(body + 4) & 0x7fffffff);
      info->bits = (int)Audio_U16(body + 14);
      have_fmt = true;
    } else if (memcmp(id, "data", 4) == 0) {
      if (!have_fmt) {
        snprintf(why, whylen, "the \"data\" chunk comes before any \"fmt \" chunk");
        return 0;
      }
      info->offset = (size_t)(pos + 8);
      info->size = (size_t)len;
      return 1;
    }
    pos += 8 + len + (len & 1);  // chunks are padded to an even length
  }
  snprintf(why, whylen, "no \"%s\" chunk", have_fmt ? "data" : "fmt ");
  return 0;
}

// Reads a whole file of at most Audio_MaxWaveBytes; null with the reason in why.
static unsigned char* Audio_ReadFile(const char* filename, size_t* size, char* why, size_t whylen) {
  FILE* f = fopen(filename, "rb");
  if (!f) {
    snprintf(why, whylen, "%s cannot be read (%s)", filename, strerror(errno));
    return nullptr;
  }
  long end = -1;
  if (fseek(f, 0, SEEK_END) == 0) end = ftell(f);
  unsigned char* bytes = nullptr;
  if (end < 0 || fseek(f, 0, SEEK_SET) != 0) {
    snprintf(why, whylen, "Couldn't read %s", filename);
  } else if (end > Audio_MaxWaveBytes) {
    snprintf(why, whylen, "the file holds %ld bytes, more than the %d a sound may take", end,
             Audio_MaxWaveBytes);
  } else {
    bytes = (unsigned char*)Sys_Alloc("Audio_LoadSound", (size_t)end + 1);
    if (fread(bytes, 1, (size_t)end, f) != (size_t)end) {
      snprintf(why, whylen, "Couldn't read %s", filename);
      free(bytes);
      bytes = nullptr;
    }
  }
  fclose(f);
  *size = (size_t)(end < 0 ? 0 : end);
  return bytes;
}

static void Audio_FormatRefused(const char* filename, int format, int rate, int bits,
                                int channels) {
  printf(
      "Audio_LoadSound: Failure opening sound %s: format %d, %d Hz, %d bits, %d channels. "
      "(44.1Khz/16b/1c).\n",
      filename, format, rate, bits, channels);
}

AudioSnd Audio_LoadSound(const char* name) {
  char path[4096];
  const char* filename = Paths_Data(name, path, sizeof path);
  if (!filename) filename = name;
  // Our own look at the header first: the library's loader believes the data
  // chunk's size and allocates it before reading.
  char why[200];
  size_t size = 0;
  AudioWaveInfo info = {};
  unsigned char* bytes = Audio_ReadFile(filename, &size, why, sizeof why);
  if (!bytes || !Audio_CheckWave(bytes, size, &info, why, sizeof why)) {
    free(bytes);
    printf("Audio_LoadSound: Failure Loading sound: %s\n", filename);
    printf("Audio_LoadSound: SDL Error: %s\n", why);
    return nullptr;
  }
  if (info.format != 1 || info.rate != 44100 || info.bits != 16 || info.channels != 1) {
    free(bytes);
    Audio_FormatRefused(filename, info.format, info.rate, info.bits, info.channels);
    return nullptr;
  }

  AudioWave* wave = (AudioWave*)Sys_Alloc("Audio_LoadSound", sizeof(AudioWave));
#ifdef __EMSCRIPTEN__
  // The web library has no wave loader; the checked header says where the
  // samples lie, which is where the desktop's loader finds them too.
  wave->spec.freq = info.rate;
  wave->spec.format = AUDIO_S16LSB;
  wave->spec.channels = 1;
  wave->len = (Uint32)info.size;
  wave->buffer = (Uint8*)Sys_Alloc("Audio_LoadSound", info.size + 1);
  memcpy(wave->buffer, bytes + info.offset, info.size);
  free(bytes);
#else
  // The loader closes the memory stream; the checked image is all it can see.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes, (int)size);
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wave->spec, &wave->buffer, &wave->len)) {
    printf("Audio_LoadSound: Failure Loading sound: %s\n", filename);
    printf("Audio_LoadSound: SDL Error: %s\n", SDL_GetError());
    free(bytes);
    free(wave);
    return nullptr;
  }
  free(bytes);
  if (wave->spec.format != AUDIO_S16LSB || wave->spec.freq != 44100 || wave->spec.channels != 1) {
    Audio_FormatRefused(filename, 1, wave->spec.freq, wave->spec.format & 0xff,
                        wave->spec.channels);
    SDL_FreeWAV(wave->buffer);
    free(wave);
    return nullptr;
  }
#endif

  wave->len /= 2;  // bytes to samples; an odd last byte is dropped
  wave->next = _waves;
  _waves = wave;
  return wave;
}

int Audio_FreeSound(AudioSnd snd) {
  if (!snd) return 0;
  AudioWave* wave = (AudioWave*)snd;
  Audio_Lock();
  for (AudioChan* c = _channels; c; c = c->next) {
    if (c->wave == wave) {
      Audio_Unlock();
      return 0;
    }
  }
  AudioWave** link = &_waves;
  while (*link && *link != wave) link = &(*link)->next;
  if (*link) *link = wave->next;
  Audio_Unlock();
#ifdef __EMSCRIPTEN__
  free(wave->buffer);  // copied out by Audio_LoadSound itself
#else
  SDL_FreeWAV(wave->buffer);
#endif
  free(wave);
  return 1;
}

void Audio_PlaySound(AudioSnd snd, float leftvol, float rightvol) {
  if (!snd || !_mixing) return;

  Audio_Lock();
  AudioChan* chan = _free_channels;
  if (chan) _free_channels = chan->next;
  Audio_Unlock();
  if (!chan) {
    chan = (AudioChan*)Sys_Alloc("Audio_PlaySound", sizeof(AudioChan));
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
