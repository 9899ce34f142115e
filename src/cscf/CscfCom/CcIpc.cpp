/*
 * Each public wrapper packs its destination with ccIpcWord, writes a DEB2 trace, calls the
 * matching ipcSend2 function and turns ipcRtn_SUCCESS into uTrue and any other result into uFalse.
 * Virtual-server and virtual-cluster sends also need a source word, which sSource reads from the
 * process's IPC entity, so they fail before sending while g_IpcEntity is null. Physical sends and
 * responses take no source.
 */
#include "CcIpc.h"

#include "IpcEntity.h"

IpcMsg* g_sendMsg = g_IpcMsg;

namespace {

const char kSrc[] = "CcIpc";

// The source word of the virtual sends: this process's physical address;
// false before the IPC layer has an entity.
bool sSource(xui32* word) {
  if (g_IpcEntity == nullptr) return false;
  *word = g_IpcEntity->mMyPhID.value;
  return true;
}

}  // namespace

xui32 ccIpcWord(xui32 kind, xui32 id, xui32 blkId, xui32 instId) {
  // Shifts bind tighter than the ors, so each field lands in its own nibble or byte. For example,
  // kind 1, id 0x103, block 5 and instance 2 keep only 0x03 of the id, giving kind 1 in bits
  // 28-31, then 0x03, 0x05 and 0x02 in the lower three bytes.
  return (kind & 0xFu) << 28 | IPC_ADDR_RDM_NOT_SPEC << 24 | (id & 0xFFu) << 16 | (blkId & 0xFFu) << 8 |
         (instId & 0xFFu);
}

Boolean ipcAppSend2Phy(xui32 msgId, xui16 msgSize, xui32 hostId, xui32 blkId, xui32 instId, int* ipcRdmId,
                       IpcMsg* msg, int seqNo) {
  IpcPhysicalID dest;
  dest.value = ccIpcWord(IpcAddrChoice_Physical, hostId, blkId, instId);
  ULOG(L_DEB2, APP, kSrc, "%s: host(0x%4x)blk(0x%4x)inst(0x%x)msg(0x%08x)", "ipcAppSend2Phy", hostId, blkId, instId,
       msgId);
  return ipcSend2Phy(msgId, msgSize, dest, ipcRdmId, msg, static_cast<xui32>(seqNo)) == ipcRtn_SUCCESS ? uTrue
                                                                                                      : uFalse;
}

Boolean ipcAppSend2VS(xui32 msgId, xui16 msgSize, xui32 vsId, xui32 blkId, xui32 instId, int* ipcRdmId, IpcMsg* msg,
                      int seqNo) {
  IpcVirServerID dest, src;
  dest.value = ccIpcWord(IpcAddrChoice_VirServer, vsId, blkId, instId);
  ULOG(L_DEB2, APP, kSrc, "ipcAppVSSend: VS(0x%4x) blk(0x%4x) inst(0x%x) msg(0x%08x)", vsId, blkId, instId, msgId);
  if (!sSource(&src.value)) return uFalse;  // no entity: nothing can be sent
  return ipcSend2VS(msgId, msgSize, dest, src, ipcRdmId, msg, static_cast<xui32>(seqNo)) == ipcRtn_SUCCESS ? uTrue
                                                                                                          : uFalse;
}

Boolean ipcAppSend2VC(xui32 msgId, xui16 msgSize, xui32 vcId, xui32 blkId, xui32 instId, IpcAddrChoice choice,
                      int* ipcRdmId, IpcMsg* msg, int seqNo) {
  IpcVirClustID dest, src;
  // The caller's choice goes straight into the kind nibble, so one wrapper serves every cluster
  // side.
  dest.value = ccIpcWord(static_cast<xui32>(choice), vcId, blkId, instId);
  ULOG(L_DEB2, APP, kSrc, "ipcSend2VC: VC(0x%4x) blk(0x%4x) inst(0x%x) msg(0x%08x)", vcId, blkId, instId, msgId);
  ULOG(L_DEB2, APP, kSrc, "ipcSend2VC: vc = %u blk = %u instId = %u", vcId, blkId, instId);
  if (!sSource(&src.value)) return uFalse;
  return ipcSend2VC(msgId, msgSize, dest, src, ipcRdmId, msg, static_cast<xui32>(seqNo)) == ipcRtn_SUCCESS ? uTrue
                                                                                                          : uFalse;
}

Boolean ipcAppResp(IpcPhysicalID src, xui32 msgId, xui16 msgSize, int* ipcRdmId, IpcMsg* msg, int seqNo) {
  // The reply goes to the word exactly as received, without ccIpcWord or a trace.
  return ipcSend2Phy(msgId, msgSize, src, ipcRdmId, msg, static_cast<xui32>(seqNo)) == ipcRtn_SUCCESS ? uTrue : uFalse;
}
