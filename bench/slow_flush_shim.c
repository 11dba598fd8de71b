/* Makes every flush to the disk take a set time (ZUBRELT_FLUSH_DELAY_MS,
 * 20 ms unless given), whatever disk the benchmark runs on: loaded with
 * LD_PRELOAD into a benchmark or into the program itself, it stands in for a
 * busy or network disk, so a figure that must not depend on the disk's flush
 * can be shown not to. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static void Delay(void) {
  const char* text = getenv("ZUBRELT_FLUSH_DELAY_MS");
  const long ms = text != NULL ? strtol(text, NULL, 10) : 20;
  struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

int fsync(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  Delay();
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  Delay();
  return real(fd);
}
