// Process log: record writers, logger state and the rotating files.
//
// Every record goes through the guarded form ULOG (UType.h) in front of
// uLogGen. The state below is plain process globals; the opening and control
// side (ULogCtl.h) fills them from the log-level INI file and from run-time
// commands, the writers here only read them.
#ifndef ULOG_H
#define ULOG_H

#include <cstdio>

#include "UType.h"

// Layout of one formatted record: an 80-byte prefix field (the network
// datagram head, see ULogNet.h) followed by the record text. The newline of
// a record lands at offset ULOG_NL_MAX at the latest, so a record holds at
// most ULOG_TEXT_MAX bytes of text including its newline.
constexpr int ULOG_PREFIX_LEN = 80;
constexpr int ULOG_BUF_SIZE = 100000;
constexpr int ULOG_NL_MAX = 99996;
constexpr int ULOG_TEXT_MAX = ULOG_NL_MAX - ULOG_PREFIX_LEN + 1;  // 99,917

// Logger state (g_logLev and g_procMask are declared in UType.h).
extern xi32 g_logSize;         // size limit of record, message-body and history files
extern xi32 m_bkupNo;          // rotated generations kept (at least 1)
extern char g_destFile[128];   // record file
extern char m_msgFile[128];    // message-body file (MSGBD records)
extern char g_destAddr[128];   // host of the network log sink
extern xi32 m_portNum;         // UDP port of the network log sink
extern int m_destFd;           // record file kept open under ONCEOPEN, else -1
extern int m_msgFd;            // message-body file, kept open once opened, else -1
extern int m_netFd;            // network log sink socket, valid when above 0
extern int m_seqNo;            // last sequence number written
extern char g_blkName[256];    // block name of the process
extern xui32 g_instId;         // instance id of the process
extern char m_tag[80];         // run-time tag
extern char m_defTag[80];      // default tag

// Three-letter tag of a level bit ("INF", "WAR", ...); "???" for any other value.
const char* uLogLevTag(xui32 lev);

// Writes `fmt` verbatim (no header, no added newline) to the record file when
// FILE is set, and to the network log sink whenever it is open. 1, or 0 when
// the file could not be opened or rotated.
xi32 uLogRaw(const char* pFile, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Sends one record of its own form to the network log sink only, opening the
// sink first when it is not open. Always 1.
xi32 uLogNet(const char* pFile, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Sets the run-time tag (at most 79 characters); NULL clears it.
void uLogTag(const char* pTag);

// Opens `pFile` for appending after a size check with one ".old" generation.
// NULL when the file cannot be opened or rotated.
FILE* uLogFileOpen(const char* pFile, xi32 maxSize);

// Closes a stream from uLogFileOpen; NULL is ignored.
void uLogFileClose(FILE* fp);

#endif  // ULOG_H
