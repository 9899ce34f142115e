// Child program of the process tests. Modes:
//   exit N            ends with status N
//   args A B ...      prints each argument on its own line
//   env NAME          prints the value of NAME ("<unset>" when unset) and
//                     the number of environment variables
//   wait-stdin        reads standard input until its end, then ends with 0
//   daemon FIFO       writes its process id into FIFO and waits to be killed
// Built with the tests; never part of a product.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  const char* sMode = argv[1];
  if (strcmp(sMode, "exit") == 0 && argc == 3) {
    return atoi(argv[2]);
  }
  if (strcmp(sMode, "args") == 0) {
    for (int i = 2; i < argc; i++) printf("%s\n", argv[i]);
    return 0;
  }
  if (strcmp(sMode, "env") == 0 && argc == 3) {
    const char* sValue = getenv(argv[2]);
    int sCount = 0;
    for (char** e = environ; *e != nullptr; e++) sCount++;
    printf("%s %d\n", sValue != nullptr ? sValue : "<unset>", sCount);
    return 0;
  }
  if (strcmp(sMode, "wait-stdin") == 0) {
    char sBuf[256];
    while (read(0, sBuf, sizeof(sBuf)) > 0) {
    }
    return 0;
  }
  if (strcmp(sMode, "daemon") == 0 && argc == 3) {
    const int sFd = open(argv[2], O_WRONLY);
    if (sFd < 0) return 65;
    char sPid[32];
    const int sLength = snprintf(sPid, sizeof(sPid), "%d\n", static_cast<int>(getpid()));
    if (write(sFd, sPid, static_cast<size_t>(sLength)) != sLength) return 66;
    close(sFd);
    for (;;) pause();
  }
  return 64;
}
