// The command line shared by the tests-only processes that run the frame:
//
//   <name> -i INST -k STORE_KEY [-l LOGFILE]
//
// Never part of the product.
#ifndef BCMSITEAPPARGS_H
#define BCMSITEAPPARGS_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CfgSHMMng.h"
#include "ULog.h"

// Reads the options, points the configuration store at STORE_KEY (and the
// key after it) and, with -l, sends every log level to LOGFILE. Returns the
// instance, or -1 after printing the usage line.
inline int bcmSiteAppArgs(int argc, char** argv, const char* name) {
  int inst = -1;
  long key = -1;
  const char* logFile = nullptr;
  int opt;
  while ((opt = getopt(argc, argv, "i:k:l:")) != -1) {
    switch (opt) {
      case 'i': inst = atoi(optarg); break;
      case 'k': key = strtol(optarg, nullptr, 0); break;
      case 'l': logFile = optarg; break;
      default: inst = -1; break;
    }
  }
  if (inst < 0 || inst > 255 || key <= 0) {
    fprintf(stderr, "usage: %s -i INST -k STORE_KEY [-l LOGFILE]\n", name);
    return -1;
  }
  CfgSHMMng::sSetShmKeys(static_cast<key_t>(key), static_cast<key_t>(key + 1));
  if (logFile != nullptr) {
    snprintf(g_destFile, sizeof(g_destFile), "%s", logFile);
    g_logLev = 0x000FFF00u | L_FILE;
    g_procMask = 0xFFFFFFFFu;
  }
  return inst;
}

#endif  // BCMSITEAPPARGS_H
