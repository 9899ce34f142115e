// The client's one logging form: the guard of library bit APP and the level,
// then dbmLogMsg with the writing routine's name. Private to the module.
#ifndef DBMLOG_H
#define DBMLOG_H

#include "Dbm.h"

#define DBM_LOG(src, lev, ...)                                               \
  do {                                                                       \
    if ((g_logLev & (lev)) && (g_procMask & APP))                            \
      dbmLogMsg((src), __LINE__, __func__, APP, (lev), __VA_ARGS__);         \
  } while (0)

#define DBM_LOG_SYS(src, lev, ...)                                           \
  do {                                                                       \
    if ((g_logLev & (lev)) && (g_procMask & APP))                            \
      dbmLogSys((src), __LINE__, __func__, APP, (lev), __VA_ARGS__);         \
  } while (0)

// The same with an explicit routine name, for lines a routine writes on
// behalf of another.
#define DBM_LOG_AS(src, fn, lev, ...)                                        \
  do {                                                                       \
    if ((g_logLev & (lev)) && (g_procMask & APP))                            \
      dbmLogMsg((src), __LINE__, (fn), APP, (lev), __VA_ARGS__);             \
  } while (0)

#endif  // DBMLOG_H
