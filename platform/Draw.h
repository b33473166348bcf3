// Window, frame loop, images, text and screenshots.
#ifndef PLATFORM_DRAW_H
#define PLATFORM_DRAW_H

#endif
