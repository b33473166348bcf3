// Operating-system services below the window: memory that must not fail,
// reading a small file whole, and replacing a file so that a crash never
// leaves it half written.
#ifndef PLATFORM_SYS_H
#define PLATFORM_SYS_H

#include <stddef.h>
#include <stdio.h>

// Prints "<func>: Out of memory." and ends the program with status 1. Never returns.
[[noreturn]] void Sys_OutOfMemory(const char* func);

// size zeroed bytes from the allocator; never null (Sys_OutOfMemory(func) instead).
void* Sys_Alloc(const char* func, size_t size);

// What Sys_ReadText read: data[0, len) followed by a zero byte (free it), cut
// 1 when the file held more than was asked for; or data null and err the reason
// (ENOENT when there is no such file).
typedef struct {
  char* data;
  size_t len;
  int cut;
  int err;
} SysText;

// Reads at most cap bytes of the file at path, as a whole: a small text file
// of the player's, read at start.
SysText Sys_ReadText(const char* path, size_t cap);

// Gives path the content data[0, len) through "<path>.tmp" in the same folder:
// a stale one removed, the file made afresh (never through a link, mode 0600),
// written, flushed to the disk, then moved over path in one step, so path holds
// its old content or the whole new one whenever the program stops; a link at
// path is replaced, not followed. open (null: the fresh file) opens the
// temporary file instead, for tests. 1 on success; 0 on any failure, with the line
// "<who>: <path>.tmp: <what failed> (<reason>); <path> keeps its old content."
// printed, path untouched and the temporary file removed.
int Sys_ReplaceFile(const char* who, const char* path, const void* data, size_t len,
                    FILE* (*open)(const char* path, const char* mode));

// Sys_ReplaceFile without the line, for a caller that says it only once for
// many tries: on failure the line's text after "<who>: " (no line end) is put
// in why, cut to whylen bytes.
int Sys_ReplaceFileQuiet(const char* path, const void* data, size_t len, char* why, size_t whylen);

#endif
