// What the program's host does around the window and the frame loop: nothing
// much on a desktop; in a web page, the files kept in the browser's storage,
// the page's hide and close events and the page the program ends on. The
// desktop build compiles Host.cpp, the web build web/Host.cpp.
#ifndef PLATFORM_HOST_H
#define PLATFORM_HOST_H

// Before the window opens: where windowed programs start without console
// streams, makes the diagnostics appear in the console that started the program.
void Host_Start();

// Once the window is open: calls leaving whenever the player may go without
// the loops ending (a page hidden or closed), after bringing back the files a
// page kept in an earlier visit. Never calls it on the desktop.
void Host_Opened(void (*leaving)());

// A frame has been drawn; pausing is non-zero when the loop pauses next. A page
// shows the frame and takes events only while the program sleeps.
void Host_FrameDrawn(int pausing);

// The program has just made new content for its file name, to be written
// later: a page keeps a file only when this page changed it since it last read
// or wrote it, and never over a copy another page made later. Nothing on a desktop.
void Host_FileMade(const char* name);

struct SDL_Surface;

// Asks for the window to fill the screen (on) or not; a page asks the browser,
// which grants it at the next key or touch.
void Host_SetFullscreen(SDL_Surface* screen, int on);

// 1 while the window fills the screen.
int Host_IsFullscreen(SDL_Surface* screen);

// The game's sound is now off (muted 1) or on (0): a page shows it on its
// sound button, whose press is the game's mute key. Nothing on a desktop.
void Host_SoundMuted(int muted);

// Before the libraries close: a page keeps the files and shows that the game has ended.
void Host_Closing();

#endif
