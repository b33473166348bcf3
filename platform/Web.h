// What the browser build needs beyond SDL: files kept in the browser's storage,
// the page's hide and close events, and the page the program ends on. Only the
// web build compiles it; Draw calls it.
#ifndef PLATFORM_WEB_H
#define PLATFORM_WEB_H

// Brings back the files the program left in its working directory in an earlier
// visit (from IndexedDB), then calls leaving whenever the page is hidden or
// closed and keeps what it wrote. Returns 0 (a line printed) when the browser
// keeps nothing; the game then runs without a save.
int Web_Init(void (*leaving)());

// Keeps the working directory's files in the browser's storage; waits until done.
void Web_StoreFiles();

// Counts a drawn frame; the page shows the game once the first one is drawn.
void Web_FrameDrawn();

// Replaces the game with the page that says it has ended.
void Web_Ended();

// Emscripten's SDL headers are SDL 1.3's and leave out SDL 1.2's key state
// call, which its library has, with the same key codes.
extern "C" unsigned char* SDL_GetKeyState(int* numkeys);

#endif
