// The IPC system manager's side of the IPC segment, for the icsm stand-in
// and for tests: formats the segment through IpcShm's creating branch (an
// entity shell of kind IpcEntityChoice_IPCSM) and writes host, relay and
// block records with the containers' locked writers, as the manager would
// while applications read them. Test equipment only.
#ifndef ICSMSHM_H
#define ICSMSHM_H

#include <string>

#include "IpcEntity.h"
#include "IpcShm.h"
#include "PlsmTopo.h"

class IcsmShm {
 public:
  // Creates (or takes over) the segment of "IPC_SHMKEY" from the attached
  // configuration store (61441 without one) and formats it as the manager
  // of host ownHost. mIsValid() tells the outcome.
  explicit IcsmShm(xHostID ownHost);
  // Detaches; with mRemoveOnExit the segment is removed as well.
  ~IcsmShm();
  IcsmShm(const IcsmShm&) = delete;
  IcsmShm& operator=(const IcsmShm&) = delete;

  bool mIsValid() const { return mShm != nullptr && mShm->mIsValid == uTrue; }
  IpcShm* mView() { return mShm; }
  xHostID mOwnHost() const { return mEntity.mMyPhID.mHostID; }
  bool mRemoveOnExit = true;

  // Whole records: stored in their slot or under their key (replacing what
  // is there), slot marked in use.
  bool mSetHost(const IpcHostInfo& rec);
  bool mSetRdm(const IpcRdmInfo& rec);
  bool mSetLBlk(const IpcLBlkInfo& rec);
  bool mSetGBlk(const IpcGBlkInfo& rec);
  bool mDelBlk(IpcPhysicalID ph);  // from both hashes

  // Single state words, written under the container's lock. The local
  // record is changed only for an instance of the own host.
  bool mSetHostState(xui32 host, int state);
  bool mSetRdmState(xui32 ch, int state);
  bool mSetRdmPeer(xui32 ch, xui32 host, int connState, int blkState);
  bool mSetBlkState(IpcPhysicalID ph, int state);
  bool mSetBlkCh(IpcPhysicalID ph, xui32 ch, int connState);

  // Fills the segment from a site topology: every host AVAIL with its
  // relay ports (block "ICRD", one instance per channel) and the port of
  // "ICSM" instance 0; the relays of the own host ACTIVE and connected to
  // every other host; every "inst" line an ACTIVE instance connected on
  // every channel (local records for the own host's instances).
  bool mFill(const PlsmTopo& topo, std::string* err);

  // One command line (README.md); answers "ok [..]" or "err <reason>".
  std::string mCommand(const std::string& line);

 private:
  IpcEntity mEntity;
  IpcShm* mShm = nullptr;
};

// State names of the commands: host states (NULL INIT AVAIL INCOMP DISCONN
// UNAVAIL), block states (NULL INIT PARTIAL ACTIVE SUSP), connection states
// (INIT CONNECTED LISTEN CLOSE ABORT CANCEL OVERFLOW FDMAX AUTH_ING
// AUTH_FAIL), or a number; -1 when the text is none of these.
int icsmHostState(const std::string& s);
// "h.b.i", decimal or 0x hex word: a physical address with relay 15.
bool icsmParsePh(const std::string& s, IpcPhysicalID* ph);
int icsmBlkState(const std::string& s);
int icsmConnState(const std::string& s);

#endif  // ICSMSHM_H
