// The application as the process assembles it: the IPC rows it handles, the
// callback list the framework is built with, and the binding of the four
// state machines to its point-in-call tables once the frame stands.
//
// Linked by the process and by the fuzz targets that drive the process's
// handlers as the process registers them; tests drive the framework through
// their own test application instead.
#ifndef TORQAPP_H
#define TORQAPP_H

#include "BcmMain.h"
#include "UType.h"

// Messages the application handles, ended by a row of id 0; the framework
// adds its own rows after these.
extern IpcMsgHandler g_IpcMsgTable[];
// The application's callbacks; its mIpcMsgHandler is g_IpcMsgTable.
extern BcmCBList g_BcmCBList;

// Makes the transaction, registration, call and subscription engines of the
// frame, in that order, and binds each to the application's table. uFalse
// with a MAJ line ("FAIL BcmBcsm()" or "FAIL BcmBcsm->mInit()") at the first
// that cannot be made or bound; the engines made before stay.
Boolean torqInitBcsm(BcmMain* bcm);

#endif  // TORQAPP_H
