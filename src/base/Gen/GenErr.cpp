#include "GenErr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void genErrSet(const char* fmt, ...) {
  char tmp[sizeof(errorData.string)];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(tmp, sizeof(tmp), fmt, ap);
  va_end(ap);
  memcpy(errorData.string, tmp, sizeof(tmp));
}

void genErrAppend(const char* fmt, ...) {
  char tmp[sizeof(errorData.string)];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(tmp, sizeof(tmp), fmt, ap);
  va_end(ap);
  size_t used = strnlen(errorData.string, sizeof(errorData.string) - 1);
  size_t room = sizeof(errorData.string) - 1 - used;
  size_t add = strlen(tmp);
  if (add > room) add = room;
  memcpy(errorData.string + used, tmp, add);
  errorData.string[used + add] = '\0';
}
