// The SIP side of the end-to-end harness process: a relay-mode stack made by
// sipInit and wired to the load-distributor client as the framework wires
// it:
//   - the relay function turns every encoded message into an OutSIPMsg
//     (header source = {cluster of the SipTpInfo, instance}, protocol and
//     addresses converted, DSCP) and hands it to sldcSend; while the client
//     is out of service, or for a text over 131072 bytes, it drops it;
//   - an InSIPMsg becomes sipTpPushMsg with local = the body's mDest,
//     remote = its mSrc, cluster = the header's mDest.mVC;
//   - every client event terminates the stack's TCP transports
//     (sipTpTermAllTcp), then sets the serviceability flag.
// On top, a small App user of the transaction interface:
//   - as UAS it answers INVITE with 180 and, 200 ms later, 200 (To tag and
//     Contact added),
//     BYE, OPTIONS and any other request with 200; an ACK with no
//     transaction (the 2xx's, id 0) ends the INVITE server transaction of
//     its Call-ID, which stops the 2xx retransmission; final answers of
//     non-INVITE requests are followed by an unforced sipTermTrs;
//   - as UAC it places calls (INVITE; on the 2xx the ACK with
//     sipTrsSend2XXACK, 200 ms later BYE in a new client transaction);
//     responses come back through the distributor by the branch
//     "z9hG4bKv<cc>i<ii>".
// The delays matter: the client spreads UDP messages over its LP links, so
// two messages sent back to back may reach the network in either order, and
// sipp aborts a call on a 180 after the 200 or an ACK after the BYE.
// Transaction events end their transaction by force.
//
// Call-manager mode (a SipStackPeerCallMode given): every new server
// transaction goes to the dialog layer, and the call manager runs over it
// with a small call model of its own (SipStackCallPeer.cpp):
//   - as UAS it answers a new call with 180, or with a reliable 183 (RSeq 1)
//     when the INVITE supports 100rel and then the PRACK with 200; 200 ms
//     after the last of these it answers the INVITE with 200; it answers a
//     BYE with 200;
//   - as UAC it places calls with sipCallCreate and sipCallInitiate, ACKs
//     the 2xx and 200 ms later releases the call with BYE.
// Test code only.
#ifndef SIPSTACKPEER_H
#define SIPSTACKPEER_H

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipCallApi.h"
#include "SldcApp.h"

// The segments and size of the call-manager mode.
struct SipStackPeerCallMode {
  key_t mDlgShmKey = 0;
  key_t mCallShmKey = 0;
  xui32 mMaxCalls = 32;
};

class SipStackPeer {
 public:
  // A relay-mode stack on `world` for instance `instId` (mOk tells); with
  // callMode, the dialog layer and the call manager over it.
  SipStackPeer(BkWorld* world, uint8_t instId, const SipStackPeerCallMode* callMode = nullptr);
  ~SipStackPeer();  // the call manager and the dialog store first, then sipTerm
  SipStackPeer(const SipStackPeer&) = delete;
  SipStackPeer& operator=(const SipStackPeer&) = delete;

  bool mOk() const { return mEntity != nullptr; }

  // The client's handlers; user pointer = this peer. The client itself is
  // set with mSetClient once sldcInit made it.
  static void sSldcMsg(SldcEntity* ent, SldMsg* msg, void* user);
  static void sSldcEvent(SldcEntity* ent, SldcEventType ev, void* user);
  void mSetClient(SldcEntity* client) { mClient = client; }

  // Places one call from `local` to `remote` (UDP): INVITE now, ACK and BYE
  // as the answers come. False when the INVITE could not be sent.
  bool mPlaceCall(const SipTpInfo& tpInfo, const std::string& target);

  // Places one call through the call manager (call-manager mode): INVITE
  // now, ACK and BYE as the answers come. False when it could not be sent.
  bool mPlaceManagedCall(const SipTpInfo& tpInfo, const std::string& target);
  // Calls the call manager holds (call-manager mode), dialogs the dialog
  // layer holds in cluster 1.
  xui32 mCallsHeld() const;
  xui32 mDialogsHeld() const;

  // Transactions the stack holds.
  xui32 mTrsHeld() const;

  SipEntity* mEntity = nullptr;
  SldcEntity* mClient = nullptr;
  bool mInService = false;
  uint8_t mInst = 0;
  uint8_t mDSCP = 46;

  // --- what happened ---
  unsigned mIn = 0;            // InSIPMsg pushed
  unsigned mOut = 0;           // OutSIPMsg handed to sldcSend successfully
  unsigned mOutDropped = 0;    // dropped: out of service, too long, send failed
  unsigned mInvites = 0;       // new INVITE server transactions
  unsigned mAcks = 0;          // ACKs handed up (id 0)
  unsigned mAckEnded = 0;      // ... that ended their INVITE transaction
  unsigned mByes = 0;
  unsigned mOptions = 0;
  unsigned mOthers = 0;
  unsigned mErrors = 0;        // a transaction-interface call failed
  unsigned mEvents = 0;        // transaction events (each ended by force)
  unsigned mCallsPlaced = 0;
  unsigned mCallsAnswered = 0;  // 2xx of a placed INVITE taken (first one)
  unsigned mCallsDone = 0;      // 2xx of the BYE of a placed call
  unsigned mCallsFailed = 0;    // final >= 300 on a placed INVITE
  // --- call-manager mode ---
  unsigned mMgrInitiated = 0;   // terminating calls made for an INVITE
  unsigned mMgrReliable = 0;    // ... answered with a reliable 183
  unsigned mMgrPracks = 0;      // PRACKs answered
  unsigned mMgrAnswered = 0;    // terminating calls answered with 200
  unsigned mMgrAcks = 0;        // their ACKs
  unsigned mMgrByes = 0;        // BYEs answered
  unsigned mMgrPlaced = 0;      // originating calls placed
  unsigned mMgrConfirmed = 0;   // ... answered (Answered)
  unsigned mMgrTerminated = 0;  // Terminated of any call
  std::vector<std::string> mErrorTexts;  // of mErrors (the first 20)
  std::vector<std::string> mEventTexts;  // of mEvents (the first 20)

 private:
  struct Call {
    std::string mCallId;
    std::string mTarget;  // Request-URI
    std::string mFrom;    // From value with tag
    std::string mTo;      // To value (tagged once answered)
    SipTpInfo mTpInfo;
    SipTrsId mInvite = 0;
    SipTrsId mBye = 0;
    int mState = 0;  // 0 calling, 1 answered (BYE sent), 2 done, 3 failed
  };

  // Runs fn 200 ms later on the world's 100 ms wheel.
  void mLater(std::function<void()> fn);
  static Boolean sLaterTimeOut(BkTTm* pTtm);

  static void sRelay(SipEntity* e, SipTpId tpId, SipTpInfo tpInfo, char* text, xui32 len);
  static void sTrsRecv(SipEntity* e, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* text, xui32 len,
                       void* userPtr);
  static void sTrsEvent(SipEntity* e, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent event, SipTrsState state,
                        void* userPtr);

  void mOnRequest(SipTrsId trsId, SipMsgId msgId, SipMethod method);
  void mOnResponse(SipTrsId trsId, SipMsgId msgId, xui16 code, void* userPtr);
  // Builds, tags and sends a response on server transaction trsId.
  bool mAnswer(SipTrsId trsId, xui32 code, bool withContact);
  // Decodes a request text kept alive in mTexts; 0 on failure.
  SipMsgId mDecode(const std::string& text);
  void mError(const std::string& what);
  std::string mCallIdOf(SipMsgId msgId);

  std::map<std::string, SipTrsId> mInviteTrs;  // Call-ID -> INVITE server transaction
  std::map<std::string, std::string> mTags;    // Call-ID -> our To tag
  std::deque<Call> mCalls;                     // placed calls; index + 1 is the user pointer
  std::deque<std::vector<char>> mTexts;        // texts of decoded requests
  std::unique_ptr<SldMsg> mOutMsg;             // the relay function's one buffer
  unsigned mTagSeq = 0;
  BkWorld* mWorld = nullptr;
  std::deque<std::pair<xui32, std::function<void()>>> mPending;  // timer id, action; in expiry order
  void mSendBye(size_t idx);

  // The call model of the call-manager mode.
  static void sCallEvt(SipCallId callId, SipCallEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* text,
                       xui32 len);
  void mOnCallEvt(SipCallId callId, SipCallEvtId evt, const SipTpInfo* pTpInfo, const std::string& text);
  // Builds, through the call manager, the response code to the call's
  // pending request of method with the extra header lines, or an in-dialog
  // request of the call; 0 on failure.
  SipMsgId mCallRsp(SipCallId callId, SipMethod method, xui16 code, const std::vector<std::string>& extra = {});
  SipMsgId mCallReq(SipCallId callId, SipMethod method);
  // Hands a message to a command; a refused one is deleted.
  void mCommand(const char* what, SipRtn (*cmd)(SipCallId, SipMsgId), SipCallId callId, SipMsgId msgId);
  void mStartCallMode(SipEntity* e, const SipStackPeerCallMode& mode);
  void mEndCallMode();

  bool mCallMode = false;
  static SipStackPeer* sCallPeer;  // the peer of the call manager's callback
};

#endif  // SIPSTACKPEER_H
