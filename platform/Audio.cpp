// Software mixer over the audio device.
#include "platform/Audio.h"
