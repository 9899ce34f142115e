// Printers of the IPC segment's records (IpcShmPrint.h).
#include "IpcShmPrint.h"

#include "HaPriv.h"
#include "IpcConfig.h"
#include "IpcShm.h"
#include "IpcUtil.h"

namespace {

constexpr const char* SRC = "IpcShmPrint";
constexpr const char* SEPARATOR = "------------------------------------------------------";

// The state texts print any value; an out-of-range one as the text function's
// fallback.
const char* blkSt(const IpcBlkState* st) { return ipcUtilBlkState2Str(ipcShmLoad(st)); }
const char* connSt(const IpcConnState* st) { return ipcUtilConnState2Str(ipcShmLoad(st)); }

// "[%d,%d,%d,%-5s] port(%d) st(%s) rc: (%d,%s) ..." of a block record.
template <typename R>
void blockText(HaTextBuf* t, R* base, const char* fn) {
  // Zero-filled so the name column is empty, not stale, whenever the name lookup below fails.
  char name[IPC_CFG_TEXT_LEN] = {0};
  // A failed name lookup is logged at MIN but does not stop the line; the record is still printed
  // with an empty name column.
  if (ipcUtilConfig()->BlkID2Name(static_cast<xBlockID>(base->mPhID.mBlkID), name) != uTrue) {
    name[0] = '\0';
    ULOG(L_MIN, LIBIPCA, SRC, "<%s> xCO_BlkID2Name(%d) Fail", fn, base->mPhID.mBlkID);
  }
  t->mAdd("[%d,%d,%d,%-5s] port(%d) st(%s) rc: ", base->mPhID.mHostID, base->mPhID.mBlkID, base->mPhID.mInstID, name,
          base->mPort, blkSt(&base->mState));
  // Only channels whose link state differs from INIT are listed, so an instance linked to one
  // channel adds a single "(c,state)" pair.
  for (xui32 c = 0; c < IPC_SHM_MAX_RDM; ++c)
    if (ipcShmLoad(&base->mRdmChState[c]) != IpcConnState_INIT)
      t->mAdd("(%d,%s) ", static_cast<int>(c), connSt(&base->mRdmChState[c]));
}

// Logs separator, title, separator, header, separator at CRIT; each report then logs its rows and
// closes with one more separator of its own.
void frame(const char* title, const char* head) {
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", SEPARATOR);
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", title);
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", SEPARATOR);
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", head);
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", SEPARATOR);
}

}  // namespace

char* ipcUtilPrintShmHostInfo(IpcHostInfo* base) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (base == nullptr) return text;
  // mMaxRdmNum is read from the segment and not trusted; clamping to 15 keeps the port loop inside
  // mRdmPort. For example, a stored 200 still prints "maxRdmNum(200)" but lists only 15 ports.
  xui32 n = base->mMaxRdmNum;
  if (n > IPC_SHM_MAX_RDM) n = IPC_SHM_MAX_RDM;
  // The name is printed with "%.16s" so at most 16 characters are read even when the stored name
  // has no NUL.
  t.mAdd("host_id(%d) host_name(%.16s) state(%s) maxRdmNum(%d) rdm_port[", base->mHostID, base->mHostName,
         ipcUtilHostState2Str(ipcShmLoad(&base->mState)), base->mMaxRdmNum);
  for (xui32 c = 0; c < n; ++c) t.mAdd("%d,", base->mRdmPort[c]);
  t.mAdd("]");
  return text;
}

char* ipcUtilPrintShmRdmInfo(IpcRdmInfo* rinfo) {
  // Sized for one peer entry of up to 32 characters for each of the 253 hosts, plus 128 for the
  // leading "rdm[...]" text.
  static char text[253 * 32 + 128];
  HaTextBuf t(text, sizeof(text));
  if (rinfo == nullptr) return text;
  t.mAdd("rdm[%d,%d] mb(%s) rem(c,b) ", rinfo->mHostID, rinfo->mChID, blkSt(&rinfo->mState));
  for (xui32 h = 0; h < IPC_SHM_MAX_HOST; ++h) {
    // Both words are loaded atomically as ints; a peer whose connection and block states are both
    // 0 is left out of the text.
    const int cs = ipcShmLoad(&rinfo->mPeerHostRdmConnState[h]);
    const int bs = ipcShmLoad(&rinfo->mPeerHostRdmBlkState[h]);
    if (cs != 0 || bs != 0)
      t.mAdd("[%d](%s,%s) ", static_cast<int>(h), ipcUtilConnState2Str(cs), ipcUtilBlkState2Str(bs));
  }
  return text;
}

char* ipcUtilPrintShmLBlkInfo(IpcLBlkInfo* base) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (base == nullptr) return text;
  blockText(&t, base, "ipcUtilPrintShmLBlkInfo");
  t.mAdd("]");
  return text;
}

char* ipcUtilPrintShmGBlkInfo(IpcGBlkInfo* base) {
  static char text[512];
  HaTextBuf t(text, sizeof(text));
  if (base == nullptr) return text;
  blockText(&t, base, "ipcUtilPrintShmLBlkInfo");
  return text;
}

void ipcUtilPrintShmHostInfoArray(IpcEntity* entity) {
  if (entity == nullptr || entity->mShm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilPrintShmHostInfoArray> Invalid NULL Input");
    return;
  }
  IpcShm* shm = entity->mShm;
  char head[96];
  // mHostScanEnd gives 0 when the array head is not usable; the head fields are read only when it
  // is above 0, so an unformatted part prints max(0) hold(0) and no rows.
  const xui32 end = shm->mHostScanEnd();
  snprintf(head, sizeof(head), "size(%d) max(%d) hold(%d)", static_cast<int>(shm->mSizeShmHostInfo),
           static_cast<int>(end > 0 ? shm->mShmHostInfoArray->mMaxEleNum : 0),
           static_cast<int>(end > 0 ? shm->mShmHostInfoArray->mHoldNum : 0));
  frame("\t\tIPC Hosttem Information", head);
  for (xui32 i = 0; i < end; ++i) {
    // mFindHost returns null for slots not in use, so only hosts in use produce a row.
    IpcHostInfo* h = shm->mFindHost(i);
    if (h != nullptr) ULOG(L_CRIT, LIBIPCA, SRC, "%s", ipcUtilPrintShmHostInfo(h));
  }
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", SEPARATOR);
}

void ipcUtilPrintShmRdmInfoArray(IpcEntity* entity) {
  if (entity == nullptr || entity->mShm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilPrintShmRDM2Idx> Invalid NULL Input");
    return;
  }
  IpcShm* shm = entity->mShm;
  char head[96];
  const xui32 end = shm->mRdmScanEnd();
  snprintf(head, sizeof(head), "size(%d) max(%d) hold(%d)", static_cast<int>(shm->mSizeShmRdmInfo),
           static_cast<int>(end > 0 ? shm->mShmRdmInfoArray->mMaxEleNum : 0),
           static_cast<int>(end > 0 ? shm->mShmRdmInfoArray->mHoldNum : 0));
  frame("\t\tIPC RDM Information", head);
  for (xui32 i = 0; i < end; ++i) {
    IpcRdmInfo* r = shm->mFindRdm(i);
    if (r != nullptr) ULOG(L_CRIT, LIBIPCA, SRC, "%s", ipcUtilPrintShmRdmInfo(r));
  }
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", SEPARATOR);
}

void ipcUtilPrintShmLBlkInfoHash(IpcEntity* entity) {
  if (entity == nullptr || entity->mShm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilPrintShmLBlkInfoHash> Invalid NULL Input");
    return;
  }
  IpcShm* shm = entity->mShm;
  IpcLBlkInfoShmHash* h = shm->mShmLBlkInfoHash;
  // The hash is followed only when its head looks formatted: a nonzero used size no larger than
  // this view's part size and a layout that agrees; otherwise the header shows zeros and the loop
  // below does not run.
  const bool ok = h != nullptr && h->mUsedSize != 0 && h->mUsedSize <= shm->mSizeShmLBlkInfo && h->mLayoutOk() == uTrue;
  char head[96];
  snprintf(head, sizeof(head), "size(%d) (b,e)/(%d,%d) hold(%d)", static_cast<int>(shm->mSizeShmLBlkInfo),
           static_cast<int>(ok ? h->mNumBuckets : 0), static_cast<int>(ok ? h->mMaxEntPerBucket : 0),
           static_cast<int>(ok ? h->mHoldNum : 0));
  frame("\t\tIPC Local Block Information", head);
  for (xui32 i = 0; ok && i < h->mMaxEleNum; ++i) {
    void* key = nullptr;
    xui32 len = 0;
    IpcLBlkInfo* rec = h->mGetGenBasePtrByIdx(i);
    // Empty entries, and keys whose length is not the 2 bytes of a local key, are passed over.
    if (rec == nullptr || h->mGetKeyByIdx(i, &key, &len) != uTrue || len != IPC_LBLK_KEY_LEN) continue;
    const IpcLBlkInfoKey* k = static_cast<const IpcLBlkInfoKey*>(key);
    // The check stops at the first entry whose key disagrees with its record's block or instance.
    if (k->mBlkID != rec->mPhID.mBlkID || k->mInstID != rec->mPhID.mInstID) {
      ULOG(L_MIN, LIBIPCA, SRC, "Not equal key(0x%x,%d) and my(0x%x,%d)", k->mBlkID, k->mInstID, rec->mPhID.mBlkID,
           rec->mPhID.mInstID);
      break;
    }
  }
  ULOG(L_CRIT, LIBIPCA, SRC, "%s", SEPARATOR);
}
