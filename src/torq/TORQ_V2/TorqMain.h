// The P-CSCF application singleton and its start-up.
//
// g_TorqMain is filled once while the framework builds the process: the
// framework calls torqUserInit through the callback list from inside the
// BcmMain construction, after the SIP stack, the load-distributor link and
// the MIME library are up. Everything it holds lives until the event loop
// returns. One thread: nothing here is locked.
//
// Failures of torqUserInit that leave the process unusable (context store,
// binding tables) end the process with exit(-1) from inside the
// construction; the parent sees 255.
#ifndef TORQMAIN_H
#define TORQMAIN_H

#include "ScfgId.h"
#include "UType.h"

class BcmMain;
class BcmPcscfCtxMgr;
class IpscEntity;
class TBL_PREG_BINDING;

// The process's block name.
#define TORQ_BLOCK_NAME "TORQ"
// Release label of this build.
#define TORQ_RELEASE "ORVEX_IMS_V1.3.0"
// The instance UUID the SIP stack puts into Via over SigComp.
#define TORQ_SIP_UUID "f81d4fae-7dec-11d0-a765-00a0c91e6bf6"

constexpr xui32 TORQ_CSCF_ADDR_MAX = 3;

struct TorqMain {
  BcmMain* mBCM;                 // the framework object; set right after construction
  BcmPcscfCtxMgr* mCtxMgr;       // the P-CSCF context store
  xBlockID mQMIM;                // policy block
  xBlockID mCDRM;                // charging block
  xBlockID mMGFM;                // media-gateway block
  IpscEntity* mIpscEntity;       // IPsec-manager client
  TBL_PREG_BINDING* mBindTbl;    // the one row buffer of the binding tables
  char mCscfAddr[TORQ_CSCF_ADDR_MAX][64];  // CSCF addresses of this system (debug lines only)
  char mUseAlg[4];               // "ALG_USE", at most 3 characters
};

// Zero at load.
extern TorqMain g_TorqMain;

// Points at the release label.
extern const char* version_release;

// Build properties: the date output at build time, date and time as
// digits ("YYYYMMDDhhmmss"), the build directory. Constant texts.
const char* torqBuildTime();
const char* torqBuildStamp();
const char* torqBuildDir();

// The release label, the build time and an empty line on stdout.
void print_version();
// The four "QZVER" lines on stdout.
void print_version_detail();

// What the command line asks of the process.
enum TorqCmdAction {
  torqCmdAction_run = 0,      // start instance *pInstId
  torqCmdAction_exit0 = 1,    // release label printed: exit status 0
  torqCmdAction_exit1 = 2     // detail lines or usage printed: exit status 1
};
// Reads the command line as the process does: "-ver" or "-v" (any case)
// anywhere prints the release label (exit0); then the option string "i:v":
// -i gives the instance id (atol, default 0), a -v inside an option group
// prints the seven detail lines (exit1), any other option the usage lines
// (exit1). Writes *pInstId only for run. Resets getopt's position first, so
// it may be called more than once in a process.
TorqCmdAction torqParseCmdLine(int argc, char** argv, xi32* pInstId);

// Registers the extension headers the application reads by name and sets
// the stack's SIP UUID (a step of torqUserInit); a refusal is logged and the
// next step goes on.
void torqSipInit(BcmMain* bcm);

// Starts the call-trace client (trcInit2 towards "TRCB"). uFalse with a MIN
// line without an IPC entity, with a CRIT line when the client refuses.
Boolean InitTrc();

// The framework's mUserInitFn: sizes and builds the context store, looks up
// the peer blocks, reads "ALG_USE", checks or creates the binding table of
// every cluster, registers the extension headers, sets the SIP UUID, records
// the CSCF addresses and starts the call-trace client. Exits the process
// (status -1) when the store or a binding table cannot be had.
void torqUserInit();

#endif  // TORQMAIN_H
