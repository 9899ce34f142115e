// Texts of the IPC vocabulary for log lines: message heads, addresses, the
// shared enumerations and the result code, and the library's version text.
//
// Each function returns a pointer to a static buffer of its own (or to a
// constant text) that the next call of the same function overwrites: print
// or copy the text at once, and never take two texts of one function into
// one log call. For the world's one thread only. No function fails: a value
// outside its range gives the fallback text named below.
#ifndef IPCUTIL_H
#define IPCUTIL_H

#include "IpcMsg.h"
#include "UText.h"

// "msg(0x%08x) src[%s] dest[%s] seq(%d) uparm(%d) len(%d)" with both
// addresses as ipcUtilAddrID2Str gives them (built in buffers of its own);
// "NULL Head" for a null head.
const char* ipcUtilMsgHead2Str(const IpcMsgHead* head);

// Longest address text with its NUL, and the buffer type every caller of
// the address writers below hands in: its size is part of the type, so no
// caller can pass a shorter array.
constexpr xui32 IPC_UTIL_ADDR_TEXT_MAX = 128;
using IpcAddrText = UText<IPC_UTIL_ADDR_TEXT_MAX>;

// The address by its top nibble: 0 the physical text, 1 the virtual-server
// text, 2 to 4 the virtual-cluster text, 5 to 15 "unknown addr type[%u]".
// Written into obuff or, when obuff is null, into the function's static
// buffer; returns the text written.
char* ipcUtilAddrID2Str(IpcAddrID addr, IpcAddrText* obuff);
// "choice(%s) rdm(%s) host(%s) blk(%s) inst(%s)": choice the text of the
// top nibble (the "Invalid addr_choice(%d)" text from 5 on), rdm "NotSpec"
// for 15, host "NotSpec" 255, "All" 254, "Local" 253, block "All" 254,
// instance "NotSpec" 255 and "All" 254, else decimal. Buffer as above.
char* ipcUtilPhAddID2Str(IpcPhysicalID id, IpcAddrText* obuff);
// "choice(%s) rdm(%s) vserver(%s) blk(%s) inst(%s)"; vserver "NotSpec" 255,
// "All" 254, else decimal (253 is a number here). Buffer as above.
char* ipcUtilVirServerID2Str(IpcVirServerID id, IpcAddrText* obuff);
// "choice(%s) rdm(%s) vclust(%s) blk(%s) inst(%s)", as the virtual-server text.
char* ipcUtilVirClustID2Str(IpcVirClustID id, IpcAddrText* obuff);

// "physical", "vir_server", "vir_clust_act", "vir_clust_sby",
// "vir_clust_all"; else "Invalid addr_choice(%d)".
const char* ipcUtilAddrChoice2Str(int choice);
// "IpcEntityChoice_IPCSM", "IpcEntityChoice_IPCRDM", "IpcEntityChoice_App";
// else "Invalid choice(%d)".
const char* ipcUtilEntityChoice2Str(int choice);
// "Srv", "GCl", "Cli"; else (IpcConnClass_DontCare too) "Invalid class(%d)".
const char* ipcUtilConnClass2Str(int connClass);
// "IPCSM", "IPCRDM", "App", "NotDetermined"; else the number ("%d").
const char* ipcUtilConnWith2Str(int with);
// "INIT", "CONN", "LSTN", "CLSE", "ABRT", "CNCL", "OVFL", "FDMX", "AUTH",
// "AUFL"; else "Invalid state(%d)".
const char* ipcUtilConnState2Str(int state);
// "NULL", "INIT", "AVAL", "INCP", "DISC", "UNAV"; else "Invalid state(%d)".
const char* ipcUtilHostState2Str(int state);
// "NULL", "INIT", "PART", "ACTV", "SUSP"; else "Invalid state(%d)".
const char* ipcUtilBlkState2Str(int state);
// "SUCCESS", "BADVAL", "ALREADY"; else "unknown[%u]".
const char* ipcRtn2Str(int rtn);
// The loop-back host name own-host links use: "localhost6" for V6,
// "localhost" for V4, null for any other mode.
const char* ipcUtilLoopHostName(int ipMode);

// Fills rel (28 bytes at least) with "this release is for testing", ver (28)
// with "this version is for testing" and tim (20) with the build date
// immediately followed by the build time (19 characters). Null buffers are
// skipped.
void libIpcVer(char* rel, char* ver, char* tim);

#endif  // IPCUTIL_H
