// Protocol trace helpers for application code that traces calls: per kind
// of traffic a check (which active trace jobs match this call's data; the
// ids go into the caller's CcTrcJobs) and a report (one protocol trace
// report per traced message, sent through g_OalEntity to the trace
// library's manager with the job ids of the CcTrcJobs).
//
// Kinds and protocol types (the match rule is oalGetTraceJob's):
//   SIP 1, DIAMETER 2, DNS 8, SVC 16 (IP and number or identity),
//   CALLSVC 32, CALLSVC2 48 (two-party), USERSVC 64 (one-party).
// Texts are copied as text, cut to the field (IP 45, number 31, identity
// 127, service 63 characters; the CALLSVC and USERSVC reports cut services
// to 31); a null text leaves its field empty. A report with no job is still
// sent. The detail is carried up to 64,512 bytes (a longer one is cut, with
// a MAJ line); the trace library still refuses a detail that does not fit
// one message with the 880-byte record. The detail must stay valid until
// the report returns. Nothing allocates; single-threaded.
#ifndef OALTRACE_H
#define OALTRACE_H

#include <sys/time.h>

#include <cstring>

#include "Oal.h"

// A call's matched trace jobs. Fixed layout: it travels inside application
// messages.
class CcTrcJobs {
 public:
  xui32 JobID[OAL_MAX_TRC_JOB_ID];  // matched ids from index 0, then 0
  char mSubsId[128];                // carried, neither filled nor read here

  void mInit() { memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(CcTrcJobs) == 168, "CcTrcJobs is 168 bytes");

enum OalTraceIPType : xi32 {
  OalTraceIPType_Device = 0,     // named by the user's number
  OalTraceIPType_IntServer = 1,  // named by its IP address
  OalTraceIPType_ExtServer = 2,
  OalTraceIPType_Max = 3,
};

constexpr xui32 OAL_TRACE_DETAIL_MAX = 64512;

// Checks: uFalse before ccOalInit (jobs untouched), or with no matching job
// or no table (jobs cleared); uTrue with the matched ids in jobs.
Boolean ccCheckTrace_SIP(const char* SrcIP, const char* DestIP, const char* Cg, const char* Cd, CcTrcJobs* jobs);
Boolean ccCheckTrace_DNS(const char* SrcIP, const char* DestIP, const char* Cg, const char* Cd, CcTrcJobs* jobs);
Boolean ccCheckTrace_SVC(const char* SrcIP, const char* DestIP, const char* Cg, const char* Cd, CcTrcJobs* jobs);
Boolean ccCheckTrace_DIAMETER(const char* SrcIP, const char* DestIP, const char* PUID, const char* PRID,
                              CcTrcJobs* jobs);
Boolean ccCheckTrace_CALLSVC(const char* CgDn, const char* CdDn, const char* CgSvc, const char* CdSvc,
                             CcTrcJobs* jobs);
Boolean ccCheckTrace_CALLSVC2(const char* CgDn, const char* CdDn, const char* CgSvc, const char* CdSvc,
                              CcTrcJobs* jobs);
Boolean ccCheckTrace_USERSVC(const char* Dn, const char* Svc, CcTrcJobs* jobs);

// Reports: uTrue when the agent accepted the report for sending; uFalse
// before ccOalInit, with a null brief or detail, a device endpoint without
// Dn (USERSVC), or a send the agent refuses. pTv null: the time of day.
Boolean ccReportTrace_SIP(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* Cg,
                          const char* Cd, const char* brief, const char* detail, const timeval* pTv);
Boolean ccReportTrace_DNS(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* Cg,
                          const char* Cd, const char* brief, const char* detail, const timeval* pTv);
Boolean ccReportTrace_SVC(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* Cg,
                          const char* Cd, const char* brief, const char* detail, const timeval* pTv);
Boolean ccReportTrace_DIAMETER(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* PUID,
                               const char* PRID, const char* brief, const char* detail, const timeval* pTv);
Boolean ccReportTrace_CALLSVC(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* CgDn,
                              const char* CdDn, const char* CgSvc, const char* CdSvc, const char* brief,
                              const char* detail, const timeval* pTv, Boolean result, const char* resultMsg);
Boolean ccReportTrace_CALLSVC2(const CcTrcJobs* jobs, const char* SrcIP, const char* DestIP, const char* CgDn,
                               const char* CdDn, const char* CgSvc, const char* CdSvc, const char* brief,
                               const char* detail, const timeval* pTv, Boolean result, const char* resultMsg);
Boolean ccReportTrace_USERSVC(const CcTrcJobs* jobs, const char* SrcIP, OalTraceIPType SrcIPType,
                              const char* DestIP, OalTraceIPType DestIPType, const char* Dn, const char* Svc,
                              const char* brief, const char* detail, const timeval* pTv, Boolean result,
                              const char* resultMsg);

#endif  // OALTRACE_H
