// Texts of IPC heads, addresses, enumerations and results.
#include "IpcUtil.h"

#include "BkType.h"

#include <cstdio>
#include <cstring>

namespace {

// Constant text of a value inside [0, n), else the fallback formatted into
// the caller's static buffer.
template <size_t N, size_t B>
const char* enumText(int v, const char* const (&texts)[N], char (&buf)[B], const char* fallback) {
  // A value is used only when it is non-negative, below the table's size N and has a non-null
  // entry. Anything else gets the fallback, such as -1, N itself, or the null first entry of the
  // connection-class table. For example, ipcUtilConnClass2Str(0) gives "Invalid class(0)".
  if (v >= 0 && static_cast<size_t>(v) < N && texts[v] != nullptr) return texts[v];
  // The fallback goes into the calling function's static buffer, so the text returned here is
  // overwritten by that function's next out-of-range call.
  snprintf(buf, B, fallback, v);
  return buf;
}

// One byte field of an address: 255 "NotSpec", 254 "All", 253 "Local" where
// the field knows it, else its number.
struct FieldText {
  // Twelve bytes hold "NotSpec" with its NUL, and any decimal up to 255 that the byte fields below
  // can carry.
  char mText[12];
  FieldText(xui32 v, bool notSpec, bool all, bool local) {
    if (notSpec && v == IPC_ADDR_NOT_SPEC)
      strcpy(mText, "NotSpec");
    else if (all && v == IPC_ADDR_ALL)
      strcpy(mText, "All");
    else if (local && v == IPC_ADDR_HOST_LOCAL)
      strcpy(mText, "Local");
    else
      snprintf(mText, sizeof(mText), "%u", v);
  }
};

// Splits the 32-bit word into the choice (top nibble), rdm (next nibble), then three bytes: mid,
// blk and inst. For example, 0x0F01FE02 gives choice 0 "physical", rdm 15 "NotSpec", mid 1, blk
// 254 "All" and inst 2.
char* addrText(IpcAddrText* obuff, IpcAddrText* own, const char* midName, xui32 word, bool localHost) {
  // The caller's buffer is preferred; otherwise the text goes into the static buffer of the public
  // function that called this one.
  char* out = (obuff != nullptr ? obuff : own)->mText;
  const xui32 choice = word >> 28;
  const xui32 rdm = (word >> 24) & 0xF;
  // The choice text comes from a static buffer of its own function; it is
  // used before that function is called again.
  char choiceText[40];
  // The choice text is copied at once because ipcUtilAddrChoice2Str may return its own static
  // buffer.
  snprintf(choiceText, sizeof(choiceText), "%s", ipcUtilAddrChoice2Str(static_cast<int>(choice)));
  char rdmText[12];
  if (rdm == IPC_ADDR_RDM_NOT_SPEC)
    strcpy(rdmText, "NotSpec");
  else
    snprintf(rdmText, sizeof(rdmText), "%u", rdm);
  // Only the physical text passes localHost, so 253 reads "Local" there and is a plain number in
  // the virtual texts. The block field never reads "NotSpec".
  FieldText mid((word >> 16) & 0xFF, true, true, localHost);
  FieldText blk((word >> 8) & 0xFF, false, true, false);
  FieldText inst(word & 0xFF, true, true, false);
  snprintf(out, IpcAddrText::SIZE, "choice(%s) rdm(%s) %s(%s) blk(%s) inst(%s)", choiceText, rdmText, midName,
           mid.mText, blk.mText, inst.mText);
  return out;
}

}  // namespace

char* ipcUtilPhAddID2Str(IpcPhysicalID id, IpcAddrText* obuff) {
  static IpcAddrText text;
  // The host field of a physical address is the only one that knows the local-host value.
  return addrText(obuff, &text, "host", id.value, true);
}

char* ipcUtilVirServerID2Str(IpcVirServerID id, IpcAddrText* obuff) {
  static IpcAddrText text;
  return addrText(obuff, &text, "vserver", id.value, false);
}

char* ipcUtilVirClustID2Str(IpcVirClustID id, IpcAddrText* obuff) {
  static IpcAddrText text;
  return addrText(obuff, &text, "vclust", id.value, false);
}

char* ipcUtilAddrID2Str(IpcAddrID addr, IpcAddrText* obuff) {
  static IpcAddrText text;
  // Whichever buffer is chosen here is handed down, so the physical, server and cluster writers
  // fill it rather than their own statics.
  IpcAddrText* out = obuff != nullptr ? obuff : &text;
  const xui32 nibble = addr.value >> 28;
  if (nibble == IpcAddrChoice_Physical) {
    IpcPhysicalID ph = {addr.value};
    return ipcUtilPhAddID2Str(ph, out);
  }
  if (nibble == IpcAddrChoice_VirServer) {
    IpcVirServerID vs = {addr.value};
    return ipcUtilVirServerID2Str(vs, out);
  }
  // Nibbles left after the two tests above and still below IpcAddrChoice_LAST_VAL are the cluster
  // kinds; higher ones fall through to the "unknown" text.
  if (nibble < IpcAddrChoice_LAST_VAL) {
    IpcVirClustID vc = {addr.value};
    return ipcUtilVirClustID2Str(vc, out);
  }
  snprintf(out->mText, IpcAddrText::SIZE, "unknown addr type[%u]", nibble);
  return out->mText;
}

const char* ipcUtilMsgHead2Str(const IpcMsgHead* head) {
  // Room for two full address texts plus the fixed words and the four numbers.
  static char text[2 * IPC_UTIL_ADDR_TEXT_MAX + 128];
  if (head == nullptr) return "NULL Head";
  // Each address gets a buffer of its own, so the two ipcUtilAddrID2Str calls inside one snprintf
  // do not share a static.
  IpcAddrText src, dest;
  snprintf(text, sizeof(text), "msg(0x%08x) src[%s] dest[%s] seq(%d) uparm(%d) len(%d)", head->mMsgID,
           ipcUtilAddrID2Str(head->mSrcID, &src), ipcUtilAddrID2Str(head->mDestID, &dest),
           static_cast<int>(head->mSeqNum), static_cast<int>(head->mUserParm), static_cast<int>(head->mBodyLen));
  return text;
}

const char* ipcUtilAddrChoice2Str(int choice) {
  static const char* const kTexts[] = {"physical", "vir_server", "vir_clust_act", "vir_clust_sby", "vir_clust_all"};
  static char buf[40];
  return enumText(choice, kTexts, buf, "Invalid addr_choice(%d)");
}

const char* ipcUtilEntityChoice2Str(int choice) {
  static const char* const kTexts[] = {"IpcEntityChoice_IPCSM", "IpcEntityChoice_IPCRDM", "IpcEntityChoice_App"};
  static char buf[40];
  return enumText(choice, kTexts, buf, "Invalid choice(%d)");
}

const char* ipcUtilConnClass2Str(int connClass) {
  // DontCare has no text of its own.
  static const char* const kTexts[] = {nullptr, "Srv", "GCl", "Cli"};
  static char buf[40];
  return enumText(connClass, kTexts, buf, "Invalid class(%d)");
}

const char* ipcUtilConnWith2Str(int with) {
  static const char* const kTexts[] = {"IPCSM", "IPCRDM", "App", "NotDetermined"};
  static char buf[16];
  return enumText(with, kTexts, buf, "%d");
}

const char* ipcUtilConnState2Str(int state) {
  static const char* const kTexts[] = {"INIT", "CONN", "LSTN", "CLSE", "ABRT",
                                       "CNCL", "OVFL", "FDMX", "AUTH", "AUFL"};
  static char buf[40];
  return enumText(state, kTexts, buf, "Invalid state(%d)");
}

const char* ipcUtilHostState2Str(int state) {
  static const char* const kTexts[] = {"NULL", "INIT", "AVAL", "INCP", "DISC", "UNAV"};
  static char buf[40];
  return enumText(state, kTexts, buf, "Invalid state(%d)");
}

const char* ipcUtilBlkState2Str(int state) {
  static const char* const kTexts[] = {"NULL", "INIT", "PART", "ACTV", "SUSP"};
  static char buf[40];
  return enumText(state, kTexts, buf, "Invalid state(%d)");
}

const char* ipcRtn2Str(int rtn) {
  static const char* const kTexts[] = {"SUCCESS", "BADVAL", "ALREADY"};
  static char buf[32];
  // Only 0 to 2 have texts. A negative code prints through %u as a large unsigned number; -1 gives
  // "unknown[4294967295]".
  if (rtn >= 0 && rtn < 3) return kTexts[rtn];
  snprintf(buf, sizeof(buf), "unknown[%u]", static_cast<unsigned>(rtn));
  return buf;
}

void libIpcVer(char* rel, char* ver, char* tim) {
  if (rel != nullptr) strcpy(rel, "this release is for testing");
  if (ver != nullptr) strcpy(ver, "this version is for testing");
  // __DATE__ (11 characters) and __TIME__ (8) join with no space, giving 19 characters plus the
  // NUL, which fits the 20 bytes written.
  if (tim != nullptr) snprintf(tim, 20, "%s%s", __DATE__, __TIME__);
}

const char* ipcUtilLoopHostName(int ipMode) {
  // The test is a chained ternary: V6 is tried first, then V4.
  return ipMode == bkIPvModeV6 ? "localhost6" : ipMode == bkIPvModeV4 ? "localhost" : nullptr;
}
