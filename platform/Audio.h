// Software mixer over the audio device.
#ifndef PLATFORM_AUDIO_H
#define PLATFORM_AUDIO_H

#endif
