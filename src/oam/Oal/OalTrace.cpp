// The protocol trace checks and reports over g_OalEntity.
#include "OalTrace.h"

#include <cstring>

namespace {

// Source name used on every log line of this file.
constexpr const char* kSrc = "OalTrace";

// Copies a text as text, at most `limit` characters, NUL-terminated; null
// leaves the field empty.
template <size_t W>
void sCopy(char (&field)[W], const char* text, size_t limit = W - 1) {
  // strnlen reads at most limit bytes, so the text need not be terminated within the limit. A
  // 50-character IP put into a 46-byte field copies 45 characters.
  const size_t n = text != nullptr ? strnlen(text, limit) : 0;
  if (n != 0) memcpy(field, text, n);
  // n is at most limit, and limit is at most W - 1 when the default is used, so the terminator
  // lands inside the field.
  field[n] = '\0';
}

// Keeps null brief or detail pointers out of the %s arguments of the log lines.
const char* sOr(const char* s) { return s != nullptr ? s : "(null)"; }

OalTraceItem sIpNumberItem(const char* src, const char* dst, const char* cg, const char* cd) {
  OalTraceItem it;
  // Zeroing the whole item first makes every field not copied below an empty string. The item is
  // compared by oalGetTraceJob and copied whole into the report.
  memset(&it, 0, sizeof(it));
  sCopy(it.mSrcIP, src);
  sCopy(it.mDestIP, dst);
  sCopy(it.mCgDn, cg);
  sCopy(it.mCdDn, cd);
  return it;
}

OalTraceItem sIdentityItem(const char* src, const char* dst, const char* puid, const char* prid) {
  OalTraceItem it;
  memset(&it, 0, sizeof(it));
  sCopy(it.mSrcIP, src);
  sCopy(it.mDestIP, dst);
  sCopy(it.mPuId, puid);
  sCopy(it.mPrId, prid);
  return it;
}

// Two-party item; services cut to svcLimit characters.
OalTraceItem sPartyItem(const char* cgDn, const char* cdDn, const char* cgSvc, const char* cdSvc, size_t svcLimit) {
  // Leaves both IP fields empty. The report helpers fill them in afterwards.
  OalTraceItem it;
  memset(&it, 0, sizeof(it));
  sCopy(it.mCgDn, cgDn);
  sCopy(it.mCdDn, cdDn);
  sCopy(it.mCgSvc, cgSvc, svcLimit);
  sCopy(it.mCdSvc, cdSvc, svcLimit);
  return it;
}

// notStartedLevel only sets the level of the "not initialised" line. DIAMETER logs it at MIN,
// every other kind at DEB0.
Boolean sCheck(const char* fn, int notStartedLevel, xui32 protocolType, const OalTraceItem& item, CcTrcJobs* jobs) {
  // Returns before jobs is touched, so the caller's ids survive a call made before ccOalInit.
  if (g_OalEntity == nullptr) {
    ULOG(notStartedLevel, LIBOAMA, kSrc, "%s First Call ccOalInit() !!", fn);
    return uFalse;
  }
  if (jobs == nullptr) return uFalse;
  // Cleared before the lookup, so a failed lookup leaves no stale ids. Unused slots stay 0, which
  // ccReportTrace skips.
  jobs->mInit();
  OalTraceJobIdList ids;
  if (oalGetTraceJob(g_OalEntity, protocolType, &item, &ids) != oalRtn_Success) return uFalse;
  // Copies no more than the CcTrcJobs array holds, even if the lookup reports more ids.
  for (xui32 i = 0; i < ids.mCount && i < OAL_MAX_TRC_JOB_ID; ++i) jobs->JobID[i] = ids.mIds[i];
  return uTrue;
}

// The common step of every report.
Boolean ccReportTrace(const CcTrcJobs* jobs, xui32 protocolType, const OalTraceItem& item, const char* brief,
                      const char* detail, const timeval* pTv, Boolean result, const char* resultMsg) {
  const char* fn = "ccReportTrace";
  if (g_OalEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s First Call ccOalInit() !!", fn);
    return uFalse;
  }
  OalRes res;
  // Zeroing makes mJobIdList.mCount start at 0 and leaves any unset text empty.
  memset(&res, 0, sizeof(res));
  // A single, final response with id 0.
  res.mId = 0;
  res.mIsLast = uTrue;
  res.u.mTraceResInfo.mTraceChoice = OalTraceResChoice_Protocol;
  OalTraceResProtocol& p = res.u.mTraceResInfo.u.mProtocol;
  p.mResult = result;
  // A null resultMsg leaves the message empty. result is stored either way.
  if (resultMsg != nullptr) sCopy(p.mResultMsg, resultMsg);
  if (jobs != nullptr) {
    // Packs the nonzero ids to the front. For example, JobID {5, 0, 7, 0, ...} becomes mIds {5, 7}
    // with mCount 2. mCount cannot exceed OAL_MAX_TRC_JOB_ID because the loop cannot.
    for (xui32 i = 0; i < OAL_MAX_TRC_JOB_ID; ++i)
      if (jobs->JobID[i] != 0) p.mJobIdList.mIds[p.mJobIdList.mCount++] = jobs->JobID[i];
  }
  p.mProtocolType = protocolType;
  p.mItem = item;
  timeval now;
  // With no caller time, the current time of day is used. now stays in scope until oalReport has
  // been called.
  if (pTv == nullptr) {
    gettimeofday(&now, nullptr);
    pTv = &now;
  }
  // Seconds and microseconds are each narrowed to 32 bits.
  p.mMsgTimeSec = static_cast<xui32>(pTv->tv_sec);
  p.mMsgTimeMcr = static_cast<xui32>(pTv->tv_usec);
  // The brief and detail are checked only after the record is built. Either one missing returns
  // uFalse without sending.
  if (brief == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s Trace Message(Brief) is Mandatory field", fn);
    return uFalse;
  }
  sCopy(p.mMsgBrief, brief);
  if (detail == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s Trace Message(detail) is Mandatory field", fn);
    return uFalse;
  }
  // The detail must be NUL-terminated, because strlen reads all of it before any cut.
  size_t len = strlen(detail);
  if (len > OAL_TRACE_DETAIL_MAX) {
    ULOG(L_MAJ, LIBOAMA, kSrc, "%s pTrcMsg->mMsgDetailLen = %d too Long", fn, static_cast<int>(len));
    // For example, a 70,000-byte detail is logged at MAJ and sent as 64,512. Only the length is
    // cut, not the caller's string.
    len = OAL_TRACE_DETAIL_MAX;
  }
  p.mMsgDetailLen = static_cast<xui32>(len);
  // The record points at the caller's text instead of copying it. mMsgDetailLen bounds what is
  // taken from it.
  p.mMsgDetail = const_cast<char*>(detail);
  ULOG(L_INFO, LIBOAMA, kSrc, "%s brief(%s) detail Size(%d)", fn, brief, static_cast<int>(len));
  // Sent on the trace library at middle priority. Only oalRtn_Success counts as accepted.
  return oalReport(g_OalEntity, oalLib_Trace, &res, oalPriLvlMiddle) == oalRtn_Success ? uTrue : uFalse;
}

Boolean sReportIpNumber(const char* fn, xui32 type, const CcTrcJobs* jobs, const char* src, const char* dst,
                        const char* cg, const char* cd, const char* brief, const char* detail, const timeval* pTv) {
  const OalTraceItem it = sIpNumberItem(src, dst, cg, cd);
  // Logs the copied, cut fields rather than the arguments, so a null IP or number shows as empty.
  ULOG(L_INFO, LIBOAMA, kSrc, "%s IP(%s %s) Cg(%s) Cd(%s) brief(%s) detail:\n%s", fn, it.mSrcIP, it.mDestIP, it.mCgDn,
       it.mCdDn, sOr(brief), sOr(detail));
  // These kinds always report result uTrue with no result message.
  return ccReportTrace(jobs, type, it, brief, detail, pTv, uTrue, nullptr);
}

Boolean sReportCallSvc(const char* fn, xui32 type, const CcTrcJobs* jobs, const char* src, const char* dst,
                       const char* cgDn, const char* cdDn, const char* cgSvc, const char* cdSvc, const char* brief,
                       const char* detail, const timeval* pTv, Boolean result, const char* resultMsg) {
  // Reports cut services to 31 characters, while the CALLSVC checks cut them to 63.
  OalTraceItem it = sPartyItem(cgDn, cdDn, cgSvc, cdSvc, 31);
  // Added after sPartyItem, which leaves the IP fields empty.
  sCopy(it.mSrcIP, src);
  sCopy(it.mDestIP, dst);
  ULOG(L_INFO, LIBOAMA, kSrc, "%s CgDn(%s) CdDn(%s) CgSvc(%s) CdSvc(%s) brief(%s) detail:\n%s", fn, it.mCgDn,
       it.mCdDn, it.mCgSvc, it.mCdSvc, sOr(brief), sOr(detail));
  return ccReportTrace(jobs, type, it, brief, detail, pTv, result, resultMsg);
}

// A USERSVC endpoint: the number for a device, else the IP address.
bool sEndpoint(char (&field)[46], OalTraceIPType type, const char* ip, const char* dn) {
  // A device endpoint takes the number, cut to 31 characters, into the 46-byte IP field. Any other
  // type takes the IP, up to 45 characters.
  if (type == OalTraceIPType_Device) {
    // Only the device case needs Dn. A null ip for a server endpoint just leaves the field empty.
    if (dn == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "Error [null Dn]");
      return false;
    }
    sCopy(field, dn, 31);
  } else {
    sCopy(field, ip);
  }
  return true;
}

}  // namespace

Boolean ccCheckTrace_SIP(const char* SrcIP, const char* DestIP, const char* Cg, const char* Cd, CcTrcJobs* jobs) {
  // Each kind's check and report pass the same protocol type, here 1 for SIP.
  return sCheck("ccCheckTrace_SIP", L_DEB0, 1, sIpNumberItem(SrcIP, DestIP, Cg, Cd), jobs);
}
Boolean ccCheckTrace_DNS(const char* SrcIP, const char* DestIP, const char* Cg, const char* Cd, CcTrcJobs* jobs) {
  return sCheck("ccCheckTrace_DNS", L_DEB0, 8, sIpNumberItem(SrcIP, DestIP, Cg, Cd), jobs);
}
Boolean ccCheckTrace_SVC(const char* SrcIP, const char* DestIP, const char* Cg, const char* Cd, CcTrcJobs* jobs) {
  return sCheck("ccCheckTrace_SVC", L_DEB0, 16, sIpNumberItem(SrcIP, DestIP, Cg, Cd), jobs);
}
Boolean ccCheckTrace_DIAMETER(const char* SrcIP, const char* DestIP, const char* PUID, const char* PRID,
                              CcTrcJobs* jobs) {
  // The only check that logs a missing ccOalInit at MIN.
  return sCheck("ccCheckTrace_DIAMETER", L_MIN, 2, sIdentityItem(SrcIP, DestIP, PUID, PRID), jobs);
}
Boolean ccCheckTrace_CALLSVC(const char* CgDn, const char* CdDn, const char* CgSvc, const char* CdSvc,
                             CcTrcJobs* jobs) {
  return sCheck("ccCheckTrace_CALLSVC", L_DEB0, 32, sPartyItem(CgDn, CdDn, CgSvc, CdSvc, 63), jobs);
}
Boolean ccCheckTrace_CALLSVC2(const char* CgDn, const char* CdDn, const char* CgSvc, const char* CdSvc,
                              CcTrcJobs* jobs) {
  return sCheck("ccCheckTrace_CALLSVC2", L_DEB0, 48, sPartyItem(CgDn, CdDn, CgSvc, CdSvc, 63), jobs);
}
Boolean ccCheckTrace_USERSVC(const char* Dn, const char* Svc, CcTrcJobs* jobs) {
  // One-party item: only the calling number and service are set, and the called fields stay empty.
  return sCheck("ccCheckTrace_USERSVC", L_DEB0, 64, sPartyItem(Dn, nullptr, Svc, nullptr, 63), jobs);
}

Boolean ccReportTrace_SIP(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* Cg,
                          const char* Cd, const char* brief, const char* detail, const timeval* pTv) {
  return sReportIpNumber("ccReportTrace_SIP", 1, jobs, SrcIP, DestIP, Cg, Cd, brief, detail, pTv);
}
Boolean ccReportTrace_DNS(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* Cg,
                          const char* Cd, const char* brief, const char* detail, const timeval* pTv) {
  return sReportIpNumber("ccReportTrace_DNS", 8, jobs, SrcIP, DestIP, Cg, Cd, brief, detail, pTv);
}
Boolean ccReportTrace_SVC(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* Cg,
                          const char* Cd, const char* brief, const char* detail, const timeval* pTv) {
  return sReportIpNumber("ccReportTrace_SVC", 16, jobs, SrcIP, DestIP, Cg, Cd, brief, detail, pTv);
}
Boolean ccReportTrace_DIAMETER(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* PUID,
                               const char* PRID, const char* brief, const char* detail, const timeval* pTv) {
  const OalTraceItem it = sIdentityItem(SrcIP, DestIP, PUID, PRID);
  ULOG(L_INFO, LIBOAMA, kSrc, "%s IP(%s %s) PRID(%s) PUID(%s) brief(%s) detail:\n%s", "ccReportTrace_DIAMETER",
       it.mSrcIP, it.mDestIP, it.mPrId, it.mPuId, sOr(brief), sOr(detail));
  return ccReportTrace(jobs, 2, it, brief, detail, pTv, uTrue, nullptr);
}
Boolean ccReportTrace_CALLSVC(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* CgDn,
                              const char* CdDn, const char* CgSvc, const char* CdSvc, const char* brief,
                              const char* detail, const timeval* pTv, Boolean result, const char* resultMsg) {
  return sReportCallSvc("ccReportTrace_CALLSVC", 32, jobs, SrcIP, DestIP, CgDn, CdDn, CgSvc, CdSvc, brief, detail,
                        pTv, result, resultMsg);
}
Boolean ccReportTrace_CALLSVC2(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* CgDn,
                               const char* CdDn, const char* CgSvc, const char* CdSvc, const char* brief,
                               const char* detail, const timeval* pTv, Boolean result, const char* resultMsg) {
  return sReportCallSvc("ccReportTrace_CALLSVC2", 48, jobs, SrcIP, DestIP, CgDn, CdDn, CgSvc, CdSvc, brief, detail,
                        pTv, result, resultMsg);
}
Boolean ccReportTrace_USERSVC(const CcTrcJobs* jobs, const char* SrcIP, OalTraceIPType SrcIPType,
                              const char* DestIP, OalTraceIPType DestIPType, const char* Dn, const char* Svc,
                              const char* brief, const char* detail, const timeval* pTv, Boolean result,
                              const char* resultMsg) {
  const char* fn = "ccReportTrace_USERSVC";
  OalTraceItem it;
  memset(&it, 0, sizeof(it));
  // The same Dn names either endpoint when it is a device. If the source endpoint fails, the
  // destination is not tried, and nothing is logged or sent.
  if (!sEndpoint(it.mSrcIP, SrcIPType, SrcIP, Dn) || !sEndpoint(it.mDestIP, DestIPType, DestIP, Dn)) return uFalse;
  sCopy(it.mCgDn, Dn);
  // CdDn and CdSvc stay empty from the memset. The log line below shows them as such.
  sCopy(it.mCgSvc, Svc, 31);
  ULOG(L_INFO, LIBOAMA, kSrc, "%s SrcIP(%s) SrcIPType(%d) DestIP(%s) DestIPType(%d)", fn, it.mSrcIP,
       static_cast<int>(SrcIPType), it.mDestIP, static_cast<int>(DestIPType));
  ULOG(L_INFO, LIBOAMA, kSrc, "%s CgDn(%s) CdDn(%s) CgSvc(%s) CdSvc(%s) brief(%s) detail:\n%s", fn, it.mCgDn, it.mCdDn,
       it.mCgSvc, it.mCdSvc, sOr(brief), sOr(detail));
  // Unlike the other reports, this builds its item inline because of the endpoint types, then
  // shares the common send step.
  return ccReportTrace(jobs, 64, it, brief, detail, pTv, result, resultMsg);
}
