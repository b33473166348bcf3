// Operating-system services below the window: memory that must not fail,
// reading a small file whole, and replacing a file safely.
// Depends on: the C library; open, fsync and rename (POSIX) or _open, _commit
// and MoveFileExA (Windows).
#include "platform/Sys.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

void Sys_OutOfMemory(const char* func) {
  printf("%s: Out of memory.\n", func);
  fflush(stdout);
  exit(1);
}

void* Sys_Alloc(const char* func, size_t size) {
  void* p = calloc(1, size);
  if (!p) Sys_OutOfMemory(func);
  return p;
}

SysText Sys_ReadText(const char* path, size_t cap) {
  SysText t = {nullptr, 0, 0, 0};
  FILE* f = fopen(path, "rb");
  if (!f) {
    t.err = errno ? errno : ENOENT;
    return t;
  }
  char* data = (char*)Sys_Alloc("Sys_ReadText", cap + 1);
  size_t len = fread(data, 1, cap, f);
  int failed = ferror(f);
  int err = errno;
  // One byte more tells a file of exactly cap bytes from a longer one.
  if (!failed && len == cap && fgetc(f) != EOF) t.cut = 1;
  fclose(f);
  if (failed) {
    free(data);
    t.err = err ? err : EIO;
    t.cut = 0;
    return t;
  }
  data[len] = 0;
  t.data = data;
  t.len = len;
  return t;
}

// Pushes what the C library has handed to the system on to the disk.
static int Sys_SyncFile(FILE* f) {
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return fsync(fileno(f)) == 0;
#endif
}

// A new, empty file at path that is this call's own: whatever lay there is
// removed first, and the creation fails rather than open anything that appears
// in between (a link is never followed). Null with errno set on failure.
static FILE* Sys_CreateFresh(const char* path) {
#ifdef _WIN32
  _unlink(path);
  int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (fd >= 0 && !f) _close(fd);
#else
  if (unlink(path) != 0 && errno != ENOENT) return nullptr;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (fd >= 0 && !f) {
    int err = errno;
    close(fd);
    errno = err;
  }
#endif
  return f;
}

static int Sys_MoveOver(const char* from, const char* to) {
#ifdef _WIN32
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return rename(from, to) == 0;
#endif
}

// Sys_ReplaceFile's work; on failure its line, without the caller's name, goes to why.
static int Sys_Replace(const char* path, const void* data, size_t len,
                       FILE* (*open)(const char* path, const char* mode), char* why,
                       size_t whylen) {
  size_t plen = strlen(path);
  char* tmp = (char*)Sys_Alloc("Sys_ReplaceFile", plen + 5);
  memcpy(tmp, path, plen);
  memcpy(tmp + plen, ".tmp", 5);

  const char* failed = nullptr;
  int err = 0;
  FILE* f = nullptr;
  if (open) {
    remove(tmp);
    f = open(tmp, "wb");
  } else {
    f = Sys_CreateFresh(tmp);
  }
  if (!f) {
    failed = "cannot create";
    err = errno;
  } else {
    if (fwrite(data, 1, len, f) != len)
      failed = "cannot write";
    else if (fflush(f) != 0)
      failed = "cannot flush";
    else if (!Sys_SyncFile(f))
      failed = "cannot sync";
    if (failed) err = errno;
    if (fclose(f) != 0 && !failed) {
      failed = "cannot close";
      err = errno;
    }
    if (!failed && !Sys_MoveOver(tmp, path)) {
      failed = "cannot rename it into place";
      err = errno;
    }
    if (failed) remove(tmp);
  }
  if (failed && why && whylen > 0) {
    snprintf(why, whylen, "%s: %s (%s); %s keeps its old content.", tmp, failed, strerror(err),
             path);
  }
  free(tmp);
  return failed ? 0 : 1;
}

int Sys_ReplaceFile(const char* who, const char* path, const void* data, size_t len,
                    FILE* (*open)(const char* path, const char* mode)) {
  char why[4096 + 256];
  if (Sys_Replace(path, data, len, open, why, sizeof why)) return 1;
  printf("%s: %s\n", who, why);
  return 0;
}

int Sys_ReplaceFileQuiet(const char* path, const void* data, size_t len, char* why, size_t whylen) {
  return Sys_Replace(path, data, len, nullptr, why, whylen);
}
