// The window and the frame loop.
// Images and text are DrawGL's, bitmap files DrawBitmap's, screenshots DrawShot's.
#ifndef PLATFORM_DRAW_H
#define PLATFORM_DRAW_H

// Opens the window with a GL context and sets the drawing state; fps (> 0) is the
// number of process steps per second. 1 on success, 0 (message printed) on failure.
int Draw_Init(int width, int height, const char* title, int fps);

// Makes Draw_Init give the window the icon in this 32-bit bitmap file (with
// alpha); a missing file prints the loader's two lines and the window has none.
// Null, the default, for no icon. Call before Draw_Init; the name is kept.
void Draw_SetWindowIcon(const char* filename);

// With on non-zero, Draw_Init enlarges the window by the largest whole factor
// that fits nine tenths of the desktop, pixels kept crisp (the picture is still drawn at the
// size asked for), unless SDL12COMPAT_WINDOW_SCALING or SDL12COMPAT_SCALE_METHOD
// are set by the player: each one set is kept. Call before Draw_Init.
void Draw_SetFitDesktop(int on);

// 1 once the player has asked to close the window (which ended the loop then
// running): the program should save and leave rather than run another loop.
int Draw_Closed();

// Fills the screen with the picture (on), kept at its proportions, or puts it
// back in its window (0); returns the state afterwards. In a web page the
// browser decides, at the next key or touch, and the page may leave it on its
// own (Escape), so ask Draw_IsFullscreen when it matters.
int Draw_SetFullscreen(int on);

// 1 while the picture fills the screen.
int Draw_IsFullscreen();

// Runs the frame loop until proc returns 0 or the window is closed. proc (may
// be null) is one fixed step, with the keys sampled (Input_Frame) before it;
// draw (not null) draws one frame. Keys such as Escape are the callers' to read.
void Draw_Loop(int (*proc)(), void (*draw)());

// Sends what is batched, then clears the colour buffer to (r, g, b) / 256.
void Draw_Clean(unsigned char r, unsigned char g, unsigned char b);

// Closes the window and every subsystem, stopping the audio device's thread
// first; call once, last, before the program returns. Safe without Draw_Init.
void Draw_Quit();

// Calls leave when the player may go without the loops ending, so that it can
// save: in a web page, when the page is hidden or closed. Never on the desktop,
// whose window close ends the loops. Null: nothing is called.
void Draw_SetLeave(void (*leave)());

// Size of the window opened by Draw_Init (0 by 0 before it).
void Draw_GetScreenSize(int* w, int* h);

#endif
