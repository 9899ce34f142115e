// Enumerations shared by the CSCF roles: the keys and value domains of the
// system-parameter records (CcSysParaRec.h) and the data-handler result
// codes of the IP helpers, with the texts of the seven enumerations the
// system prints.
//
// Every enumeration is 32 bits wide: the records keep their fields in
// shared memory at fixed offsets. The types of record fields are fixed to
// xi32, because another process writes those words: any value it leaves
// there is a defined value of the type, which readers compare against the
// enumerators and never take as an index. The text functions give the enumerator's
// name exactly as written here, and the empty text (never NULL) for a value
// outside the enumeration. They return constant texts and may be called
// from any context.
#ifndef CSCFCOMENUM_H
#define CSCFCOMENUM_H

#include "UType.h"

// System-information keys (R_CSCF_SYSTEM_INFO.C_SYSTEMINFO_TYPE).
enum B_systemInfoType : xi32 {
  // cscfSystemInfoType2Str gives "systemInfoType_none" for 0 and "" for 40 and above or for a
  // negative word. A zero-filled record therefore reads as the none key, not as a real key.
  systemInfoType_none = 0,
  systemInfoType_defHomeDomain = 1,
  systemInfoType_type1Ioi = 2,
  systemInfoType_type2Ioi = 3,
  systemInfoType_type3Ioi = 4,
  // The keys run consecutively from 1 to 39 with no gaps, so a key read from a record is valid
  // exactly when it lies between 1 and systemInfoType_reserved16.
  systemInfoType_networkId = 5,
  systemInfoType_countryCode = 6,
  systemInfoType_sipOverTcp = 7,
  systemInfoType_udpMaxSize = 8,
  systemInfoType_chkIoi = 9,
  systemInfoType_chkNetworkId = 10,
  systemInfoType_chkRoamingDomain = 11,
  systemInfoType_authReRegi = 12,
  systemInfoType_useQos = 13,
  systemInfoType_chkIncDomain = 14,
  systemInfoType_chkSharedIfc = 15,
  systemInfoType_useSlf = 16,
  systemInfoType_useIcscfEnum = 17,
  systemInfoType_tcpConnKeepTime = 18,
  systemInfoType_useSigComp = 19,
  systemInfoType_annm_prefix = 20,
  systemInfoType_useIpsec = 21,
  systemInfoType_forkingMethod = 22,
  systemInfoType_useFeaturePreference = 23,
  systemInfoType_dscpQosClass = 24,
  systemInfoType_callRelByNeOOS = 25,
  systemInfoType_callRelByLongCall = 26,
  systemInfoType_useRestoration = 27,
  systemInfoType_useIPAssociation = 28,
  systemInfoType_use100Reinvite = 29,
  systemInfoType_sipNumberAuthItems = 30,
  systemInfoType_suppRtcp = 31,
  systemInfoType_rxDraUsed = 32,
  systemInfoType_cxDraUsed = 33,
  systemInfoType_useGruu = 34,
  systemInfoType_useTempGruu = 35,
  systemInfoType_gruuEncryptKey = 36,
  systemInfoType_useAlg = 37,
  systemInfoType_useRegQos = 38,
  // This is still a named key in both directions; its number sits just below the bound.
  systemInfoType_reserved16 = 39,
  // This is the bound, one past the last key. cscfSystemInfoType2Str returns "" for it, while
  // cscfEnumFromStr("B_systemInfoType", "systemInfoType_max", &v) sets v to 40.
  systemInfoType_max = 40
};

// Timers (R_CSCF_TIMER_INFO.C_TIMER_ID).
enum B_TimerType : xi32 {
  // Timer ids run consecutively from 1 to 14, and 0 names no timer. cscfTimerType2Str(0) is
  // "timerType_none", not "".
  timerType_none = 0,
  timerType_noResponse = 1,
  timerType_alerting = 2,
  timerType_noAnswer = 3,
  timerType_MIN_SE = 4,
  timerType_regiExpire = 5,
  timerType_subsExpire = 6,
  timerType_longDurationCall = 7,
  timerType_dnsCacheRefresh = 8,
  timerType_longDurationAutoRel = 9,
  // t1, t2 and t4 take the numbers 10 to 12. There is no t3 enumerator, so timerType_t4 is 12, not
  // 13.
  timerType_t1 = 10,
  timerType_t2 = 11,
  timerType_t4 = 12,
  timerType_sipEntityKeepAlive = 13,
  timerType_seqForkingIntv = 14,
  // This is the bound: cscfTimerType2Str(15) is "", but cscfEnumFromStr maps "timerType_max" to
  // 15.
  timerType_max = 15
};

// Unit of a timer row's numbers.
enum B_TimerUnit : xi32 {
  // The units are numbered 1 to 4 in the order sec, min, hour, msec, so the numbers do not follow
  // the size of the unit. Comparing two units by number says nothing about which is longer.
  timerUnit_none = 0,
  timerUnit_sec = 1,
  timerUnit_min = 2,
  timerUnit_hour = 3,
  timerUnit_msec = 4,
  // This is the bound; cscfTimerUnit2Str(5) is "".
  timerUnit_max = 5
};

// The part of the system parameters that changed (7 and 10 name parts the
// segment does not hold).
enum B_sysParaType {
  // No underlying type is fixed for this enumeration, unlike its neighbours, so the compiler
  // chooses its size for the values 0 to 12. cscfSysParaType2Str and cscfEnumFromStr carry it as
  // int.
  sysParaType_none = 0,
  sysParaType_systemInfo = 1,
  sysParaType_timerInfo = 2,
  sysParaType_authData = 3,
  sysParaType_ldInfo = 4,
  sysParaType_homeDomain = 5,
  sysParaType_diaPeer = 6,
  sysParaType_pcrfList = 7,
  sysParaType_ovldConf = 8,
  sysParaType_numPlan = 9,
  sysParaType_peerPfx = 10,
  // sysParaType_all is a number of its own, not a bit mask: values 1 to 10 are consecutive, so
  // OR-ing them does not give 11.
  sysParaType_all = 11,
  // This is the bound; cscfSysParaType2Str(12) is "".
  sysParaType_max = 12
};

// The CSCF role.
enum B_sysType : xi32 {
  // The roles are numbered 1 to 4, and 0 means no role. cscfSysType2Str(SysType_bgcf) is
  // "SysType_bgcf", while 5 gives "".
  SysType_none = 0,
  SysType_pcscf = 1,
  SysType_icscf = 2,
  SysType_scscf = 3,
  SysType_bgcf = 4,
  SysType_max = 5
};

// IP version (IPv6 is 1, IPv4 is 2).
enum B_ipVer : xi32 { ipVer_none = 0, ipVer_v6 = 1, ipVer_v4 = 2, ipVer_max = 3 };

// Kind of Diameter peer (there is no value 4).
enum B_diaPeerType : xi32 {
  // 4 has no enumerator: cscfDiaPeerType2Str(4) is "" and cscfEnumFromStr maps no name to 4. PCRF
  // at 5 is therefore two above CDF, and a loop over 1 to 6 meets one value with no name.
  diaPeerType_none = 0,
  diaPeerType_HSS = 1,
  diaPeerType_SLF = 2,
  diaPeerType_CDF = 3,
  diaPeerType_PCRF = 5,
  diaPeerType_DRA = 6,
  // This is the bound 7; cscfDiaPeerType2Str gives "" for it.
  diaPeerType_max = 7
};

// There is no value-to-name function for this enumeration, but cscfEnumFromStr reads its names
// under the type name "B_diaProtoType", bound included.
enum B_diaProtoType : xi32 { diaProtoType_none = 0, diaProtoType_SCTP = 1, diaProtoType_TCP = 2, diaProtoType_max = 3 };

// The states are numbered 1 to 6 in the order listed. As with B_diaProtoType, only cscfEnumFromStr
// ("B_diaPeerState") knows their names.
enum B_diaPeerState : xi32 {
  diaPeerState_none = 0,
  diaPeerState_init = 1,
  diaPeerState_closing = 2,
  diaPeerState_closed = 3,
  diaPeerState_waitConnAck = 4,
  diaPeerState_waitCEA = 5,
  diaPeerState_open = 6,
  diaPeerState_max = 7
};

// AVP dialect of an HSS peer.
enum HssAvpType : xi32 {
  // Only HSSAvpType_none and HSSAvpType_max carry a prefix; the other four names are bare.
  // cscfEnumFromStr finds them under the type name "HssAvpType", with that letter case.
  HSSAvpType_none = 0,
  COMMON_AVP = 1,
  KT_AVP = 2,
  KTF_AVP = 3,
  OTHERS_AVP = 4,
  HSSAvpType_max = 5
};

// Zero is ovldMth_AUTO rather than a none value, so a zero-filled word reads as AUTO. The bound is
// ovldMth_Max with a capital M, unlike the _max of the other enumerations.
enum B_ovldMth : xi32 { ovldMth_AUTO = 0, ovldMth_MANUAL = 1, ovldMth_Max = 2 };

// There is a single real value, numPlanType_localNum = 1; cscfEnumFromStr reads it under
// "B_numPlanType".
enum B_numPlanType : xi32 { numPlanType_none = 0, numPlanType_localNum = 1, numPlanType_max = 2 };

// Data-handler result codes, numbered from 0 in this order. The IP helpers
// (CcUtil.h) give only dhErrCause_OK, dhErrCause_INPUT_PARAMETER_ERROR and
// dhErrCause_INVALID_IP_VERSION.
enum B_dhErrCause {
  // Zero means success. The codes are numbered by position, so each code's value depends on every
  // code listed before it.
  dhErrCause_OK,
  // 1 by position. The IP helpers return it for bad arguments and for a classify or save step that
  // fails.
  dhErrCause_INPUT_PARAMETER_ERROR,
  dhErrCause_CSM_EXECUTION_FAIL,
  dhErrCause_CSM_TRANSACTION_ERROR,
  dhErrCause_DB_SELECT_FAIL,
  dhErrCause_DB_UPDATE_FAIL,
  dhErrCause_DB_DELETE_FAIL,
  dhErrCause_DB_INSERT_FAIL,
  dhErrCause_SHM_ERROR,
  dhErrCause_SHM_SELECT_FAIL,
  dhErrCause_SHM_UPDATE_FAIL,
  dhErrCause_SHM_DELETE_FAIL,
  dhErrCause_SHM_INSERT_FAIL,
  dhErrCause_NOT_EXIST_DATA,
  dhErrCause_ALREADY_EXIST_DATA,
  dhErrCause_CMD_INTERNAL_ERROR,
  dhErrCause_INVALID_SYSPARAM_VALUE_TYPE,
  dhErrCause_INVALID_TIMER_VALUE_RANGE,
  dhErrCause_INVALID_TIMER_RANGE,
  dhErrCause_NOT_EXIST_DEF_AUTHTYPE,
  dhErrCause_DO_NOT_MATCH_AUTHDATA,
  dhErrCause_NOT_EXIST_ANNM_ID,
  dhErrCause_REQ_OVLD_ERROR,
  dhErrCause_CHARGING_CANCEL_ERROR,
  dhErrCause_SET_CTFINFO_FAIL,
  dhErrCause_REQ_SET_LD_THRES_ERR,
  dhErrCause_RES_SET_LD_THRES_ERR,
  dhErrCause_DEL_PEER_ERR_ACT,
  dhErrCause_DEL_PEER_ERR_PRI_BIND,
  dhErrCause_DEL_PEER_ERR_SEC_BIND,
  dhErrCause_BIND_PEER_ERR_PRI_ALDY_BIND,
  dhErrCause_UNBIND_PEER_DIFFERENT_INFO,
  dhErrCause_SEND_FAIL_TO_DFS,
  dhErrCause_NOT_EXIST_SUBS_DATA,
  dhErrCause_SYSTEM_BLK_ERROR,
  dhErrCause_IPC_SEND_FAIL,
  dhErrCause_TRANSACTION_TIME_OUT,
  dhErrCause_NOT_EXIST_PRID,
  dhErrCause_PRID_TOO_MUCH,
  dhErrCause_INVALID_QUERY_TYPE,
  dhErrCause_DNS_REFRESH_FAIL,
  dhErrCause_NOT_EXIST_DOMAIN_IDX,
  dhErrCause_NOT_EXIST_NNSEQ_IDX,
  dhErrCause_NOT_EXIST_TSEQ_IDX,
  dhErrCause_PFX_RTG_LIST_DOUBLE,
  dhErrCause_RANGE_OVER_MAX_DOMAIN_IDX,
  dhErrCause_RANGE_OVER_MAX_DOMAIN_NAME,
  dhErrCause_EXIST_SAME_DOMAIN_NAME,
  dhErrCause_NOT_EXIST_MCN_IDX,
  dhErrCause_MCN_IS_EQUIPPED_IN_DOMAIN,
  dhErrCause_INVALID_CALL_ALW_CNT,
  dhErrCause_DOMAIN_IS_EQUIPPED_IN_NNSEQ,
  dhErrCause_DOMAIN_IS_EQUIPPED_IN_EMG,
  dhErrCause_DOMAIN_IS_EQUIPPED_IN_PFX,
  dhErrCause_RANGE_OVER_NNSEQ_IDX,
  dhErrCause_ALREADY_EXIST_NNSEQ_MEMB,
  dhErrCause_NNSEQ_IS_EQUIPPED_IN_TSEQ,
  dhErrCause_DOMAIN_IS_INBOUND,
  dhErrCause_RANGE_OVER_TSEQ_IDX,
  dhErrCause_ALREADY_EXIST_TSEQ_MEMB,
  dhErrCause_INVALID_DATE,
  dhErrCause_INVALID_START_TIME_END_TIME,
  dhErrCause_INVALID_CAPA_LIST,
  dhErrCause_INVALID_IP_RANGE,
  dhErrCause_MAX_NMI_CONTROL_NUMBER,
  dhErrCause_RANGE_OVER_ACC_ETR,
  dhErrCause_RANGE_OVER_ARC_RS,
  // Counting from 0 puts this code at 67, which the static_assert below checks.
  dhErrCause_INVALID_IP_VERSION,
  // This is the bound 68, one past the last code.
  dhErrCause_max
};
// This pins the positional numbering. Inserting or removing a code before
// dhErrCause_INVALID_IP_VERSION moves it off 67, and adding one after it moves dhErrCause_max off
// 68. Either change stops the build until these numbers are updated.
static_assert(dhErrCause_INVALID_IP_VERSION == 67 && dhErrCause_max == 68, "data-handler result codes");

// Enumerator names; "" outside the enumeration.
const char* cscfSystemInfoType2Str(int v);
// Each function takes a plain int, so a record word can be passed without a cast. The bound and
// any value without an enumerator give "", never NULL.
const char* cscfTimerType2Str(int v);
const char* cscfTimerUnit2Str(int v);
// This takes int even though B_sysParaType has no fixed width; the values 0 to 11 have names.
const char* cscfSysParaType2Str(int v);
const char* cscfSysType2Str(int v);
// cscfIpVer2Str(1) is "ipVer_v6" and cscfIpVer2Str(2) is "ipVer_v4", following the enumeration's
// numbers rather than the version numbers.
const char* cscfIpVer2Str(int v);
// The gap at 4 gives "", just as the bound 7 does.
const char* cscfDiaPeerType2Str(int v);

// The enumerator of a name, for readers of provisioning texts: uTrue with
// *v set when `name` is one of the enumeration's names (its _max included).
// Exact comparison. For each of the twelve enumerations by its type name
// ("B_sysType", "HssAvpType", ...); uFalse for an unknown enumeration.
Boolean cscfEnumFromStr(const char* enumName, const char* name, int* v);

// Failure vocabulary of the CSCF roles. The values of B_failCode,
// B_q850Cause and B_sipStatusCode are the uids of the failure-code segment's
// id tables, so every value is fixed and the gaps stay unassigned.

// Internal failure codes; FC_MaxFailCode is the bound, no failure code.
enum B_failCode : int {
  // Zero is a normal release, and FC_none is 211, so a zero-filled failure code does not mean
  // "none".
  FC_normal_release = 0,
  FC_wrong_number = 1,
  FC_no_route_to_transit_network = 2,
  FC_routing_fail = 3,
  FC_send_special_tone = 4,
  FC_wrong_prefix = 5,
  FC_preemption = 6,
  FC_preemption_rsvd_reuse = 7,
  FC_called_busy = 8,
  FC_no_alert = 9,
  FC_no_answer = 10,
  FC_subs_absent = 11,
  FC_called_barring = 12,
  FC_dial_limit_over = 13,
  FC_barred_pfx = 14,
  FC_auth_fail = 15,
  FC_auth_timeout = 16,
  FC_calling_barring = 17,
  FC_svc_rel_call = 18,
  FC_changed_number = 19,
  FC_changed_prefix = 20,
  FC_subs_out_of_order = 21,
  FC_endp_not_reg = 22,
  FC_called_blocked = 23,
  FC_subs_err_resp = 24,
  FC_subs_no_resp = 25,
  FC_subs_restarted = 26,
  FC_incomplete_number = 27,
  FC_invalid_digit = 28,
  FC_incomplete_prefix = 29,
  FC_facility_rejected = 30,
  FC_normal_or_unspec = 31,
  FC_oam_rel_call = 32,
  FC_rel_lwrrq_timeout = 33,
  FC_rel_urq = 34,
  FC_rel_full_rrq = 35,
  FC_chan_nego_fail = 36,
  FC_no_circuit_available = 37,
  FC_subs_release_no_alert = 38,
  FC_trk_release_no_alert = 39,
  FC_trk_out_of_order = 40,
  FC_trk_err_resp = 41,
  FC_trk_no_resp = 42,
  FC_trk_restarted = 43,
  FC_subs_setup_timeout = 44,
  FC_trk_setup_timeout = 45,
  FC_subs_call_conn_fail = 46,
  FC_trk_call_conn_fail = 47,
  FC_temp_fail = 48,
  FC_overload_st = 49,
  FC_access_info_discard = 50,
  FC_media_type_mismatch = 51,
  FC_precedence_call_blocked = 52,
  FC_resource_unavailable = 53,
  FC_svc_timeout = 54,
  FC_requested_facility_not_subscribed = 55,
  FC_outgoing_calls_barred_within_cug = 56,
  FC_incoming_calls_barred_within_cug = 57,
  FC_bearer_not_authorized = 58,
  FC_bearer_not_presently_avail = 59,
  FC_incont_accessInfo_and_subs = 60,
  FC_service_or_option_not_avail = 61,
  FC_bearer_capability_not_implted = 62,
  FC_rel_irr_timeout = 63,
  FC_requested_facility_not_implted = 64,
  FC_only_restricted_digital_bearer_avail = 65,
  FC_service_or_option_not_implted = 66,
  FC_user_not_member_of_cug = 67,
  FC_incompatible_destination = 68,
  FC_empty_tcs_fail = 69,
  FC_request_mode_fail = 70,
  FC_non_existent_cug = 71,
  FC_invalid_transit_network_selection = 72,
  FC_invalid_message_unspecified = 73,
  FC_unknown_msg = 74,
  FC_unknown_para_discard = 75,
  FC_recovery_on_time_expiry = 76,
  FC_unknown_para_passon = 77,
  FC_msg_with_unknown_para = 78,
  FC_protocol_error_unspecified = 79,
  FC_interworking_unspecified = 80,
  FC_internal_communication_problem = 81,
  FC_feature_success_release = 82,
  FC_retrieve_number = 83,
  FC_rel_lrq_fail = 84,
  FC_rel_arq_fail = 85,
  FC_feature_fail_release = 86,
  FC_emergencyAnn1 = 87,
  FC_emergencyAnn2 = 88,
  FC_ain_line_ported_NP = 89,
  FC_ain_svc_ported_NP = 90,
  FC_ain_unsubscribed_after_NP = 91,
  FC_ain_invalid_routed_NP = 92,
  FC_ain_call_failure_after_query_NP = 93,
  FC_ain_fpsvc_ported_out_NP = 94,
  FC_anonymous_call_rejection = 95,
  FC_subs_media_disconnected = 96,
  FC_trk_media_disconnected = 97,
  FC_channel_unacceptable = 98,
  FC_call_awarded_and_delivered_in_est_ch = 99,
  FC_redirection_to_new_dest = 100,
  FC_exchange_routing_err = 101,
  FC_non_selected_user_clearing = 102,
  FC_response_to_status_enquiry = 103,
  FC_permanent_frame_mode_conn_oos = 104,
  FC_permanent_frame_mode_conn_opr = 105,
  FC_quality_of_servicee_not_avail = 106,
  FC_channel_type_not_implted = 107,
  FC_inv_call_ref_value = 108,
  FC_identified_ch_does_not_exist = 109,
  FC_a_sus_call_exist_but_callid_does_not = 110,
  FC_call_id_in_use = 111,
  FC_no_call_sus = 112,
  FC_call_having_req_call_id_has_been_clear = 113,
  FC_mand_info_element_is_missing = 114,
  FC_msg_not_compatible_or_msg_not_implted = 115,
  FC_inv_inform_welement_contens = 116,
  FC_msg_not_compatible_with_call_state = 117,
  FC_rel_take_over = 118,
  FC_called_busy_huntAvail = 119,
  FC_no_answer_huntAvail = 120,
  FC_as_unavailable = 121,
  FC_white_list_fail_by_date = 122,
  FC_white_list_fail = 123,
  FC_black_list_fail = 124,
  FC_npdb_ok = 125,
  FC_npdb_sysFail = 126,
  FC_npdb_authFail = 127,
  FC_npdb_badFormat = 128,
  FC_npdb_bindError = 129,
  FC_npdb_dnNotExist = 130,
  FC_npdb_unsubscribedAfterNP = 131,
  FC_npdb_resourceShortage = 132,
  FC_npdb_unknown = 133,
  // 134 is followed by a gap: 135 to 139 have no enumerator, and STR_B_failCode gives "Unknown
  // FailCode" for them.
  FC_sys_rel_call = 134,
  FC_both_barring = 140,
  FC_calling_mp_call_restriction = 141,
  FC_called_mp_call_restriction = 142,
  FC_invalid_digit_ask_to_subscribe = 143,
  FC_call_inhibit_from_3G_mobile = 144,
  FC_invalid_origination_number_received = 145,
  // 146 to 149 are a gap in the same way, so the next block starts at 150.
  FC_tpc_not_subscribed = 150,
  FC_tpc_tdn_dial_limit_over = 151,
  FC_r2_line_signaling_failure = 152,
  FC_r2_register_signaling_failure = 153,
  FC_black_list_fail_delinquent = 154,
  FC_black_list_fail_onDemand = 155,
  FC_black_list_fail_returnBill = 156,
  // From 157 the codes run without a gap up to 212, so only the two earlier gaps break the
  // numbering.
  FC_dia_multi_round_auth = 157,
  FC_dia_diameter_success = 158,
  FC_dia_diameter_limited_success = 159,
  FC_dia_diameter_command_unsupported = 160,
  FC_dia_diameter_unable_to_deliver = 161,
  FC_dia_diameter_realm_not_served = 162,
  FC_dia_diameter_too_busy = 163,
  FC_dia_diameter_loop_detected = 164,
  FC_dia_diameter_redirect_indication = 165,
  FC_dia_diameter_application_unsupported = 166,
  FC_dia_diameter_invalid_hdr_bits = 167,
  FC_dia_diameter_invalid_avp_bits = 168,
  FC_dia_diameter_unknown_peer = 169,
  FC_dia_diameter_authentication_rejected = 170,
  FC_dia_diameter_out_of_space = 171,
  FC_dia_election_lost = 172,
  FC_dia_diameter_avp_unsupported = 173,
  FC_dia_diameter_unknown_session_id = 174,
  FC_dia_diameter_authorization_rejected = 175,
  FC_dia_diameter_invalid_avp_value = 176,
  FC_dia_diameter_missing_avp = 177,
  FC_dia_diameter_resources_exceeded = 178,
  FC_dia_diameter_contradicting_avps = 179,
  FC_dia_diameter_avp_not_allowed = 180,
  FC_dia_diameter_avp_occurs_too_many_times = 181,
  FC_dia_diameter_no_common_application = 182,
  FC_dia_diameter_unsupported_version = 183,
  FC_dia_diameter_unable_to_comply = 184,
  FC_dia_diameter_invalid_bit_in_header = 185,
  FC_dia_diameter_invalid_avp_length = 186,
  FC_dia_diameter_invalid_message_length = 187,
  FC_dia_diameter_invalid_avp_bit_combo = 188,
  FC_dia_diameter_no_common_security = 189,
  FC_cx_user_unknown = 190,
  FC_cx_identities_dont_match = 191,
  FC_cx_identities_not_registered = 192,
  FC_cx_roaming_not_allowed = 193,
  FC_cx_identity_already_registered = 194,
  FC_cx_auth_scheme_not_supported = 195,
  FC_cx_in_assignment_type = 196,
  FC_cx_too_much_data = 197,
  FC_cx_not_supported_user_data = 198,
  FC_cx_feature_unsupported = 199,
  FC_rx_invalid_service_information = 200,
  FC_rx_filter_restrictions = 201,
  FC_rx_requested_service_not_authorized = 202,
  FC_rx_duplicated_af_session = 203,
  FC_rx_ipcan_session_not_available = 204,
  FC_rf_user_service_denied = 205,
  FC_rf_control_not_applicable = 206,
  FC_rf_limit_reached = 207,
  FC_rf_authorization_rejected = 208,
  FC_rf_user_unknown = 209,
  FC_rf_insufficient_rating = 210,
  // FC_none is a code near the end of the list, not the zero value.
  FC_none = 211,
  FC_call_reject = 212,
  // This is only the bound: STR_B_failCode(FC_MaxFailCode) gives the fallback text, not a name.
  FC_MaxFailCode = 213
};

// ITU-T Q.850 cause values; CS_MaxQ850Cause is the bound.
enum B_q850Cause : int {
  // Zero is the undefined cause, and the first gap runs from 10 to 13, so CS_SVC_PORTED_NP is 14.
  CS_UNDEFINED_CAUSE = 0,
  CS_UNALLOCATED_NUMBER = 1,
  CS_NO_ROUTE_TO_TRANSIT_NETWORK = 2,
  CS_NO_ROUTE_TO_DESTINATION = 3,
  CS_SEND_SPECIAL_TONE = 4,
  CS_MISDIALLED_TRUNK_PREFIX = 5,
  CS_CHANNEL_UNACCEPTABLE = 6,
  CS_CALL_AWARDED_AND_DELIVERED_IN_EST_CH = 7,
  CS_PREEMPTION = 8,
  CS_PREEMPTION_RSVD_REUSE = 9,
  CS_SVC_PORTED_NP = 14,
  CS_LINE_PORTED_NP = 15,
  CS_NORMAL_RELEASE = 16,
  CS_USER_BUSY = 17,
  CS_NO_USER_RESPONDING = 18,
  CS_NO_ANSWER_FROM_USER = 19,
  CS_SUBSCRIBER_ABSENT = 20,
  CS_CALL_REJECTED = 21,
  CS_NUMBER_CHANGED = 22,
  CS_REDIRECTION_TO_NEW_DEST = 23,
  CS_CALL_INHIBIT_BY_UNBILL = 24,
  CS_EXCHANGE_ROUTING_ERR = 25,
  CS_NON_SELECTED_USER_CLEARING = 26,
  CS_DEST_OUT_OF_ORDER = 27,
  CS_INVALID_NUMBER_FORMAT = 28,
  CS_FACILITY_REJECTED = 29,
  CS_RESPONSE_TO_STATUS_ENQUIRY = 30,
  CS_NORMAL_OR_UNSPECIFIED = 31,
  CS_INVALID_ORIGINATION_NUMBER_RECEIVED = 32,
  // 33 and 35 to 37 have no enumerator; STR_B_q850Cause gives the fallback text for them.
  CS_NO_CIRCUIT_CHANNEL_AVAILABLE = 34,
  CS_NETWORK_OUT_OF_ORDER = 38,
  CS_PERMANENT_FRAME_MODE_CONN_OOS = 39,
  CS_PERMANENT_FRAME_MODE_CONN_OPR = 40,
  CS_TEMPORARY_FAILURE = 41,
  CS_SWITCHING_CONGESTION = 42,
  CS_ACCESS_INFO_DISCARDED = 43,
  CS_CHANNEL_NOT_AVAILABLE = 44,
  CS_PRECEDENCE_CALL_BLOCKED = 46,
  CS_RESOURCE_UNAVAILABLE = 47,
  CS_QUALITY_OF_SERVICE_NOT_AVAIL = 49,
  CS_REQUESTED_FACILITY_NOT_SUBSCRIBED = 50,
  CS_OUTGOING_CALLS_BARRED_WITHIN_CUG = 53,
  CS_INCOMING_CALLS_BARRED_WITHIN_CUG = 55,
  CS_BEARER_NOT_AUTHORIZED = 57,
  CS_BEARER_NOT_PRESENTLY_AVAIL = 58,
  CS_INCONT_ACCESSINFO_AND_SUBS = 62,
  CS_SERVICE_OR_OPTION_NOT_AVAIL = 63,
  CS_BEARER_CAPABILITY_NOT_IMPLTED = 65,
  CS_CHANNEL_TYPE_NOT_IMPLTED = 66,
  CS_REQUESTED_FACILITY_NOT_IMPLTED = 69,
  CS_ONLY_RESTRICTED_DIGITAL_BEARER_AVAIL = 70,
  CS_SERVICE_OR_OPTION_NOT_IMPLTED = 79,
  CS_INV_CALL_REF_VALUE = 81,
  CS_IDENTIFIED_CH_DOES_NOT_EXIST = 82,
  CS_A_SUS_CALL_EXIST_BUT_CALLID_DOES_NOT = 83,
  CS_CALL_ID_IN_USE = 84,
  CS_NO_CALL_SUS = 85,
  CS_CALL_HAVING_REQ_CALL_ID_HAS_BEEN_CLEAR = 86,
  CS_USER_NOT_MEMBER_OF_CUG = 87,
  CS_INCOMPATIBLE_DESTINATION = 88,
  CS_NON_EXISTENT_CUG = 90,
  CS_INVALID_TRANSIT_NETWORK_SELECTION = 91,
  CS_INVALID_MESSAGE_UNSPECIFIED = 95,
  CS_MAND_INFO_ELEMENT_IS_MISSING = 96,
  CS_MSG_TYPE_NONEXIST_OR_NOT_IMPLTED = 97,
  CS_MSG_NOT_COMPATIBLE_OR_MSG_NOT_IMPLTED = 98,
  CS_INFO_PARAM_NONEXIST_OR_NOT_IMPLTED = 99,
  CS_INV_INFORM_WELEMENT_CONTENS = 100,
  CS_MSG_NOT_COMPATIBLE_WITH_CALL_STATE = 101,
  CS_RECOVERY_ON_TIME_EXPIRY = 102,
  CS_PARAM_NON_EXIST_OR_NOT_IMPLT = 103,
  CS_MSG_WITH_UNRECOGNIZED_PARAM = 110,
  CS_PROTOCOL_ERROR_UNSPECIFIED = 111,
  CS_CALL_INHIBIT_FROM_3G_MOBILE = 114,
  // This is the highest named cause. Above 103, only 110, 111, 114 and 127 have names.
  CS_INTERWORKING_UNSPECIFIED = 127,
  // The bound is 128, one past the largest value a 7-bit cause field can hold.
  CS_MaxQ850Cause = 128
};

// SIP status codes valued as the code itself; SC_MaxSipStatus is the bound.
enum B_sipStatusCode : int {
  // Zero means no status. Every other value is the three-digit code itself, so a number read from
  // a message can be cast and passed to STR_B_sipStatusCode. That function gives the fallback text
  // for a number without an enumerator, such as 199.
  SC_undefined = 0,
  SC_100_Trying = 100,
  SC_180_Ringing = 180,
  SC_181_Call_Is_Being_Forwarded = 181,
  SC_182_Queued = 182,
  SC_183_Session_Progress = 183,
  SC_200_Ok = 200,
  SC_202_Accepted = 202,
  SC_300_Multiple_Choices = 300,
  SC_301_Moved_Permanently = 301,
  SC_302_Moved_Temporarily = 302,
  SC_305_Use_Proxy = 305,
  SC_380_Alternative_Service = 380,
  SC_400_Bad_Request = 400,
  SC_401_Unauthorized = 401,
  SC_402_Payment_Required = 402,
  SC_403_Forbidden = 403,
  SC_404_Not_Found = 404,
  SC_405_Method_Not_Allowed = 405,
  SC_406_Not_Acceptable = 406,
  SC_407_Proxy_Authentication_Required = 407,
  SC_408_Request_Timeout = 408,
  SC_410_Gone = 410,
  SC_412_Conditional_Request_Failed = 412,
  SC_413_Request_Entity_Too_Large = 413,
  SC_414_Request_URI_Too_Long = 414,
  SC_415_Unsupported_Media_Type = 415,
  SC_416_Unsupported_URI_Scheme = 416,
  SC_417_Unknown_Resource_Priority = 417,
  SC_420_Bad_Extension = 420,
  SC_421_Extension_Required = 421,
  SC_422_Session_Interval_Too_Small = 422,
  SC_423_Interval_Too_Brief = 423,
  SC_428_Use_Identity_Header = 428,
  SC_429_Provide_Referrer_Identity = 429,
  SC_433_Anonymity_Disallowed = 433,
  SC_436_Bad_Identity_Info = 436,
  SC_437_Unsupported_Certificate = 437,
  SC_438_Invalid_Identity_Header = 438,
  SC_440_Max_Breadth_Exceeded = 440,
  SC_470_Consent_Needed = 470,
  SC_480_Temporarily_Unavailable = 480,
  SC_481_Call_Transaction_Does_Not_Exist = 481,
  SC_482_Loop_Detected = 482,
  SC_483_Too_Many_Hops = 483,
  SC_484_Address_Incomplete = 484,
  SC_485_Ambiguous = 485,
  SC_486_Busy_Here = 486,
  SC_487_Request_Terminated = 487,
  SC_488_Not_Acceptable_Here = 488,
  SC_489_Bad_Event = 489,
  SC_491_Request_Pending = 491,
  SC_493_Undecipherable = 493,
  SC_494_Security_Agreement_Required = 494,
  SC_498_Feature_Success = 498,
  SC_499_Feature_Fail = 499,
  SC_500_Server_Internal_Error = 500,
  SC_501_Not_Implemented = 501,
  SC_502_Bad_Gateway = 502,
  SC_503_Service_Unavailable = 503,
  SC_504_Server_Time_out = 504,
  SC_505_Version_Not_Supported = 505,
  SC_513_Message_Too_Large = 513,
  SC_580_Precondition_Failure = 580,
  SC_600_Busy_Everywhere = 600,
  SC_603_Decline = 603,
  SC_604_Does_Not_Exist_Anywhere = 604,
  SC_606_Not_Acceptable = 606,
  // The bound is 607, one past the largest named code, 606.
  SC_MaxSipStatus = 607
};

// Release-cause qualifiers (BcmRelCauseInd mType, mLoc1, mLoc2).
enum B_causeType : int {
  // No text function or table covers this enumeration or the other release-cause enumerations
  // below, and cscfEnumFromStr does not know their type names.
  causeType_unknown = 0,
  causeType_failCode = 1,
  causeType_q850Cause = 2,
  causeType_sipStatusCode = 3,
  causeType_sipAndQ850 = 4
};

// Locations are numbered 1 to 8, and 0 means unknown.
enum B_causeLoc1 : int {
  causeLoc1_unknown = 0,
  causeLoc1_cgUser = 1,
  causeLoc1_cdUser = 2,
  causeLoc1_abnCall = 3,
  causeLoc1_oam = 4,
  causeLoc1_localSys = 5,
  causeLoc1_remoteSys = 6,
  causeLoc1_svc = 7,
  causeLoc1_qos = 8
};

// Locations are numbered 1 to 5, and 0 means unknown; this list has no bound enumerator.
enum B_causeLoc2 : int {
  causeLoc2_unknown = 0,
  causeLoc2_oBcc = 1,
  causeLoc2_tBcc = 2,
  causeLoc2_nrc = 3,
  causeLoc2_svc = 4,
  causeLoc2_other = 5
};

// Language of an announcement (R_CSCF_ANNM_CODE C_LANG_1/C_LANG_2).
enum B_annmLangType : int {
  // 1 and 2 name the two languages, 0 means none and 3 is the bound. There is no text function for
  // this enumeration.
  annmLangType_none = 0,
  annmLangType_kor = 1,
  annmLangType_eng = 2,
  annmLangType_max = 3
};

// Names of the failure code, Q.850 cause and SIP status value; a value
// outside the enumeration (a gap, the bound, a negative value) gives the
// fixed fallback text. Constant texts, no state: callable from anywhere.

inline const char* STR_B_failCode(B_failCode b) {
  // Switching on the int value rather than on the enumeration lets any number reach the default,
  // including one cast in from a record or a negative value.
  switch (static_cast<int>(b)) {
    // Each case text spells out the enumerator's name, but the labels are numbers, not
    // enumerators, so renaming or renumbering an enumerator needs its case changed by hand.
    case 0: return "FC_normal_release";
    case 1: return "FC_wrong_number";
    case 2: return "FC_no_route_to_transit_network";
    case 3: return "FC_routing_fail";
    case 4: return "FC_send_special_tone";
    case 5: return "FC_wrong_prefix";
    case 6: return "FC_preemption";
    case 7: return "FC_preemption_rsvd_reuse";
    case 8: return "FC_called_busy";
    case 9: return "FC_no_alert";
    case 10: return "FC_no_answer";
    case 11: return "FC_subs_absent";
    case 12: return "FC_called_barring";
    case 13: return "FC_dial_limit_over";
    case 14: return "FC_barred_pfx";
    case 15: return "FC_auth_fail";
    case 16: return "FC_auth_timeout";
    case 17: return "FC_calling_barring";
    case 18: return "FC_svc_rel_call";
    case 19: return "FC_changed_number";
    case 20: return "FC_changed_prefix";
    case 21: return "FC_subs_out_of_order";
    case 22: return "FC_endp_not_reg";
    case 23: return "FC_called_blocked";
    case 24: return "FC_subs_err_resp";
    case 25: return "FC_subs_no_resp";
    case 26: return "FC_subs_restarted";
    case 27: return "FC_incomplete_number";
    case 28: return "FC_invalid_digit";
    case 29: return "FC_incomplete_prefix";
    case 30: return "FC_facility_rejected";
    case 31: return "FC_normal_or_unspec";
    case 32: return "FC_oam_rel_call";
    case 33: return "FC_rel_lwrrq_timeout";
    case 34: return "FC_rel_urq";
    case 35: return "FC_rel_full_rrq";
    case 36: return "FC_chan_nego_fail";
    case 37: return "FC_no_circuit_available";
    case 38: return "FC_subs_release_no_alert";
    case 39: return "FC_trk_release_no_alert";
    case 40: return "FC_trk_out_of_order";
    case 41: return "FC_trk_err_resp";
    case 42: return "FC_trk_no_resp";
    case 43: return "FC_trk_restarted";
    case 44: return "FC_subs_setup_timeout";
    case 45: return "FC_trk_setup_timeout";
    case 46: return "FC_subs_call_conn_fail";
    case 47: return "FC_trk_call_conn_fail";
    case 48: return "FC_temp_fail";
    case 49: return "FC_overload_st";
    case 50: return "FC_access_info_discard";
    case 51: return "FC_media_type_mismatch";
    case 52: return "FC_precedence_call_blocked";
    case 53: return "FC_resource_unavailable";
    case 54: return "FC_svc_timeout";
    case 55: return "FC_requested_facility_not_subscribed";
    case 56: return "FC_outgoing_calls_barred_within_cug";
    case 57: return "FC_incoming_calls_barred_within_cug";
    case 58: return "FC_bearer_not_authorized";
    case 59: return "FC_bearer_not_presently_avail";
    case 60: return "FC_incont_accessInfo_and_subs";
    case 61: return "FC_service_or_option_not_avail";
    case 62: return "FC_bearer_capability_not_implted";
    case 63: return "FC_rel_irr_timeout";
    case 64: return "FC_requested_facility_not_implted";
    case 65: return "FC_only_restricted_digital_bearer_avail";
    case 66: return "FC_service_or_option_not_implted";
    case 67: return "FC_user_not_member_of_cug";
    case 68: return "FC_incompatible_destination";
    case 69: return "FC_empty_tcs_fail";
    case 70: return "FC_request_mode_fail";
    case 71: return "FC_non_existent_cug";
    case 72: return "FC_invalid_transit_network_selection";
    case 73: return "FC_invalid_message_unspecified";
    case 74: return "FC_unknown_msg";
    case 75: return "FC_unknown_para_discard";
    case 76: return "FC_recovery_on_time_expiry";
    case 77: return "FC_unknown_para_passon";
    case 78: return "FC_msg_with_unknown_para";
    case 79: return "FC_protocol_error_unspecified";
    case 80: return "FC_interworking_unspecified";
    case 81: return "FC_internal_communication_problem";
    case 82: return "FC_feature_success_release";
    case 83: return "FC_retrieve_number";
    case 84: return "FC_rel_lrq_fail";
    case 85: return "FC_rel_arq_fail";
    case 86: return "FC_feature_fail_release";
    case 87: return "FC_emergencyAnn1";
    case 88: return "FC_emergencyAnn2";
    case 89: return "FC_ain_line_ported_NP";
    case 90: return "FC_ain_svc_ported_NP";
    case 91: return "FC_ain_unsubscribed_after_NP";
    case 92: return "FC_ain_invalid_routed_NP";
    case 93: return "FC_ain_call_failure_after_query_NP";
    case 94: return "FC_ain_fpsvc_ported_out_NP";
    case 95: return "FC_anonymous_call_rejection";
    case 96: return "FC_subs_media_disconnected";
    case 97: return "FC_trk_media_disconnected";
    case 98: return "FC_channel_unacceptable";
    case 99: return "FC_call_awarded_and_delivered_in_est_ch";
    case 100: return "FC_redirection_to_new_dest";
    case 101: return "FC_exchange_routing_err";
    case 102: return "FC_non_selected_user_clearing";
    case 103: return "FC_response_to_status_enquiry";
    case 104: return "FC_permanent_frame_mode_conn_oos";
    case 105: return "FC_permanent_frame_mode_conn_opr";
    case 106: return "FC_quality_of_servicee_not_avail";
    case 107: return "FC_channel_type_not_implted";
    case 108: return "FC_inv_call_ref_value";
    case 109: return "FC_identified_ch_does_not_exist";
    case 110: return "FC_a_sus_call_exist_but_callid_does_not";
    case 111: return "FC_call_id_in_use";
    case 112: return "FC_no_call_sus";
    case 113: return "FC_call_having_req_call_id_has_been_clear";
    case 114: return "FC_mand_info_element_is_missing";
    case 115: return "FC_msg_not_compatible_or_msg_not_implted";
    case 116: return "FC_inv_inform_welement_contens";
    case 117: return "FC_msg_not_compatible_with_call_state";
    case 118: return "FC_rel_take_over";
    case 119: return "FC_called_busy_huntAvail";
    case 120: return "FC_no_answer_huntAvail";
    case 121: return "FC_as_unavailable";
    case 122: return "FC_white_list_fail_by_date";
    case 123: return "FC_white_list_fail";
    case 124: return "FC_black_list_fail";
    case 125: return "FC_npdb_ok";
    case 126: return "FC_npdb_sysFail";
    case 127: return "FC_npdb_authFail";
    case 128: return "FC_npdb_badFormat";
    case 129: return "FC_npdb_bindError";
    case 130: return "FC_npdb_dnNotExist";
    case 131: return "FC_npdb_unsubscribedAfterNP";
    case 132: return "FC_npdb_resourceShortage";
    case 133: return "FC_npdb_unknown";
    // 134 is the last value before the first gap; 135 to 139 fall through to the default.
    case 134: return "FC_sys_rel_call";
    case 140: return "FC_both_barring";
    case 141: return "FC_calling_mp_call_restriction";
    case 142: return "FC_called_mp_call_restriction";
    case 143: return "FC_invalid_digit_ask_to_subscribe";
    case 144: return "FC_call_inhibit_from_3G_mobile";
    case 145: return "FC_invalid_origination_number_received";
    case 150: return "FC_tpc_not_subscribed";
    case 151: return "FC_tpc_tdn_dial_limit_over";
    case 152: return "FC_r2_line_signaling_failure";
    case 153: return "FC_r2_register_signaling_failure";
    case 154: return "FC_black_list_fail_delinquent";
    case 155: return "FC_black_list_fail_onDemand";
    case 156: return "FC_black_list_fail_returnBill";
    case 157: return "FC_dia_multi_round_auth";
    case 158: return "FC_dia_diameter_success";
    case 159: return "FC_dia_diameter_limited_success";
    case 160: return "FC_dia_diameter_command_unsupported";
    case 161: return "FC_dia_diameter_unable_to_deliver";
    case 162: return "FC_dia_diameter_realm_not_served";
    case 163: return "FC_dia_diameter_too_busy";
    case 164: return "FC_dia_diameter_loop_detected";
    case 165: return "FC_dia_diameter_redirect_indication";
    case 166: return "FC_dia_diameter_application_unsupported";
    case 167: return "FC_dia_diameter_invalid_hdr_bits";
    case 168: return "FC_dia_diameter_invalid_avp_bits";
    case 169: return "FC_dia_diameter_unknown_peer";
    case 170: return "FC_dia_diameter_authentication_rejected";
    case 171: return "FC_dia_diameter_out_of_space";
    case 172: return "FC_dia_election_lost";
    case 173: return "FC_dia_diameter_avp_unsupported";
    case 174: return "FC_dia_diameter_unknown_session_id";
    case 175: return "FC_dia_diameter_authorization_rejected";
    case 176: return "FC_dia_diameter_invalid_avp_value";
    case 177: return "FC_dia_diameter_missing_avp";
    case 178: return "FC_dia_diameter_resources_exceeded";
    case 179: return "FC_dia_diameter_contradicting_avps";
    case 180: return "FC_dia_diameter_avp_not_allowed";
    case 181: return "FC_dia_diameter_avp_occurs_too_many_times";
    case 182: return "FC_dia_diameter_no_common_application";
    case 183: return "FC_dia_diameter_unsupported_version";
    case 184: return "FC_dia_diameter_unable_to_comply";
    case 185: return "FC_dia_diameter_invalid_bit_in_header";
    case 186: return "FC_dia_diameter_invalid_avp_length";
    case 187: return "FC_dia_diameter_invalid_message_length";
    case 188: return "FC_dia_diameter_invalid_avp_bit_combo";
    case 189: return "FC_dia_diameter_no_common_security";
    case 190: return "FC_cx_user_unknown";
    case 191: return "FC_cx_identities_dont_match";
    case 192: return "FC_cx_identities_not_registered";
    case 193: return "FC_cx_roaming_not_allowed";
    case 194: return "FC_cx_identity_already_registered";
    case 195: return "FC_cx_auth_scheme_not_supported";
    case 196: return "FC_cx_in_assignment_type";
    case 197: return "FC_cx_too_much_data";
    case 198: return "FC_cx_not_supported_user_data";
    case 199: return "FC_cx_feature_unsupported";
    case 200: return "FC_rx_invalid_service_information";
    case 201: return "FC_rx_filter_restrictions";
    case 202: return "FC_rx_requested_service_not_authorized";
    case 203: return "FC_rx_duplicated_af_session";
    case 204: return "FC_rx_ipcan_session_not_available";
    case 205: return "FC_rf_user_service_denied";
    case 206: return "FC_rf_control_not_applicable";
    case 207: return "FC_rf_limit_reached";
    case 208: return "FC_rf_authorization_rejected";
    case 209: return "FC_rf_user_unknown";
    case 210: return "FC_rf_insufficient_rating";
    case 211: return "FC_none";
    case 212: return "FC_call_reject";
    // This covers the bound 213, the gaps and negative values:
    // STR_B_failCode(static_cast<B_failCode>(137)) is "Unknown FailCode".
    default: return "Unknown FailCode";
  }
}

// The function is defined inline in the header, like STR_B_failCode, so each includer compiles the
// same switch and no .cpp is needed.
inline const char* STR_B_q850Cause(B_q850Cause b) {
  // The labels follow the gaps of B_q850Cause, so 10 to 13 go to the default.
  switch (static_cast<int>(b)) {
    case 0: return "CS_UNDEFINED_CAUSE";
    case 1: return "CS_UNALLOCATED_NUMBER";
    case 2: return "CS_NO_ROUTE_TO_TRANSIT_NETWORK";
    case 3: return "CS_NO_ROUTE_TO_DESTINATION";
    case 4: return "CS_SEND_SPECIAL_TONE";
    case 5: return "CS_MISDIALLED_TRUNK_PREFIX";
    case 6: return "CS_CHANNEL_UNACCEPTABLE";
    case 7: return "CS_CALL_AWARDED_AND_DELIVERED_IN_EST_CH";
    case 8: return "CS_PREEMPTION";
    case 9: return "CS_PREEMPTION_RSVD_REUSE";
    case 14: return "CS_SVC_PORTED_NP";
    case 15: return "CS_LINE_PORTED_NP";
    case 16: return "CS_NORMAL_RELEASE";
    case 17: return "CS_USER_BUSY";
    case 18: return "CS_NO_USER_RESPONDING";
    case 19: return "CS_NO_ANSWER_FROM_USER";
    case 20: return "CS_SUBSCRIBER_ABSENT";
    case 21: return "CS_CALL_REJECTED";
    case 22: return "CS_NUMBER_CHANGED";
    case 23: return "CS_REDIRECTION_TO_NEW_DEST";
    case 24: return "CS_CALL_INHIBIT_BY_UNBILL";
    case 25: return "CS_EXCHANGE_ROUTING_ERR";
    case 26: return "CS_NON_SELECTED_USER_CLEARING";
    case 27: return "CS_DEST_OUT_OF_ORDER";
    case 28: return "CS_INVALID_NUMBER_FORMAT";
    case 29: return "CS_FACILITY_REJECTED";
    case 30: return "CS_RESPONSE_TO_STATUS_ENQUIRY";
    case 31: return "CS_NORMAL_OR_UNSPECIFIED";
    case 32: return "CS_INVALID_ORIGINATION_NUMBER_RECEIVED";
    case 34: return "CS_NO_CIRCUIT_CHANNEL_AVAILABLE";
    case 38: return "CS_NETWORK_OUT_OF_ORDER";
    case 39: return "CS_PERMANENT_FRAME_MODE_CONN_OOS";
    case 40: return "CS_PERMANENT_FRAME_MODE_CONN_OPR";
    case 41: return "CS_TEMPORARY_FAILURE";
    case 42: return "CS_SWITCHING_CONGESTION";
    case 43: return "CS_ACCESS_INFO_DISCARDED";
    case 44: return "CS_CHANNEL_NOT_AVAILABLE";
    case 46: return "CS_PRECEDENCE_CALL_BLOCKED";
    case 47: return "CS_RESOURCE_UNAVAILABLE";
    case 49: return "CS_QUALITY_OF_SERVICE_NOT_AVAIL";
    case 50: return "CS_REQUESTED_FACILITY_NOT_SUBSCRIBED";
    case 53: return "CS_OUTGOING_CALLS_BARRED_WITHIN_CUG";
    case 55: return "CS_INCOMING_CALLS_BARRED_WITHIN_CUG";
    case 57: return "CS_BEARER_NOT_AUTHORIZED";
    case 58: return "CS_BEARER_NOT_PRESENTLY_AVAIL";
    case 62: return "CS_INCONT_ACCESSINFO_AND_SUBS";
    case 63: return "CS_SERVICE_OR_OPTION_NOT_AVAIL";
    case 65: return "CS_BEARER_CAPABILITY_NOT_IMPLTED";
    case 66: return "CS_CHANNEL_TYPE_NOT_IMPLTED";
    case 69: return "CS_REQUESTED_FACILITY_NOT_IMPLTED";
    case 70: return "CS_ONLY_RESTRICTED_DIGITAL_BEARER_AVAIL";
    case 79: return "CS_SERVICE_OR_OPTION_NOT_IMPLTED";
    case 81: return "CS_INV_CALL_REF_VALUE";
    case 82: return "CS_IDENTIFIED_CH_DOES_NOT_EXIST";
    case 83: return "CS_A_SUS_CALL_EXIST_BUT_CALLID_DOES_NOT";
    case 84: return "CS_CALL_ID_IN_USE";
    case 85: return "CS_NO_CALL_SUS";
    case 86: return "CS_CALL_HAVING_REQ_CALL_ID_HAS_BEEN_CLEAR";
    case 87: return "CS_USER_NOT_MEMBER_OF_CUG";
    case 88: return "CS_INCOMPATIBLE_DESTINATION";
    case 90: return "CS_NON_EXISTENT_CUG";
    case 91: return "CS_INVALID_TRANSIT_NETWORK_SELECTION";
    case 95: return "CS_INVALID_MESSAGE_UNSPECIFIED";
    case 96: return "CS_MAND_INFO_ELEMENT_IS_MISSING";
    case 97: return "CS_MSG_TYPE_NONEXIST_OR_NOT_IMPLTED";
    case 98: return "CS_MSG_NOT_COMPATIBLE_OR_MSG_NOT_IMPLTED";
    case 99: return "CS_INFO_PARAM_NONEXIST_OR_NOT_IMPLTED";
    case 100: return "CS_INV_INFORM_WELEMENT_CONTENS";
    case 101: return "CS_MSG_NOT_COMPATIBLE_WITH_CALL_STATE";
    case 102: return "CS_RECOVERY_ON_TIME_EXPIRY";
    case 103: return "CS_PARAM_NON_EXIST_OR_NOT_IMPLT";
    case 110: return "CS_MSG_WITH_UNRECOGNIZED_PARAM";
    case 111: return "CS_PROTOCOL_ERROR_UNSPECIFIED";
    case 114: return "CS_CALL_INHIBIT_FROM_3G_MOBILE";
    // 127 is the last case; CS_MaxQ850Cause (128) takes the default.
    case 127: return "CS_INTERWORKING_UNSPECIFIED";
    // This fallback differs from the table functions in the .cpp, which return "". A caller
    // testing for an unknown cause compares with this text, not with the empty text.
    default: return "Unknown Q850 cause";
  }
}

// The argument is the SIP status value itself:
// STR_B_sipStatusCode(static_cast<B_sipStatusCode>(486)) is "SC_486_Busy_Here".
inline const char* STR_B_sipStatusCode(B_sipStatusCode b) {
  // The labels are sparse, from 100 to 606, so a number without an enumerator, such as 199 or 407
  // + 1, reaches the default.
  switch (static_cast<int>(b)) {
    case 0: return "SC_undefined";
    case 100: return "SC_100_Trying";
    case 180: return "SC_180_Ringing";
    case 181: return "SC_181_Call_Is_Being_Forwarded";
    case 182: return "SC_182_Queued";
    case 183: return "SC_183_Session_Progress";
    case 200: return "SC_200_Ok";
    case 202: return "SC_202_Accepted";
    case 300: return "SC_300_Multiple_Choices";
    case 301: return "SC_301_Moved_Permanently";
    case 302: return "SC_302_Moved_Temporarily";
    case 305: return "SC_305_Use_Proxy";
    case 380: return "SC_380_Alternative_Service";
    case 400: return "SC_400_Bad_Request";
    case 401: return "SC_401_Unauthorized";
    case 402: return "SC_402_Payment_Required";
    case 403: return "SC_403_Forbidden";
    case 404: return "SC_404_Not_Found";
    case 405: return "SC_405_Method_Not_Allowed";
    case 406: return "SC_406_Not_Acceptable";
    case 407: return "SC_407_Proxy_Authentication_Required";
    case 408: return "SC_408_Request_Timeout";
    case 410: return "SC_410_Gone";
    case 412: return "SC_412_Conditional_Request_Failed";
    case 413: return "SC_413_Request_Entity_Too_Large";
    case 414: return "SC_414_Request_URI_Too_Long";
    case 415: return "SC_415_Unsupported_Media_Type";
    case 416: return "SC_416_Unsupported_URI_Scheme";
    case 417: return "SC_417_Unknown_Resource_Priority";
    case 420: return "SC_420_Bad_Extension";
    case 421: return "SC_421_Extension_Required";
    case 422: return "SC_422_Session_Interval_Too_Small";
    case 423: return "SC_423_Interval_Too_Brief";
    case 428: return "SC_428_Use_Identity_Header";
    case 429: return "SC_429_Provide_Referrer_Identity";
    case 433: return "SC_433_Anonymity_Disallowed";
    case 436: return "SC_436_Bad_Identity_Info";
    case 437: return "SC_437_Unsupported_Certificate";
    case 438: return "SC_438_Invalid_Identity_Header";
    case 440: return "SC_440_Max_Breadth_Exceeded";
    case 470: return "SC_470_Consent_Needed";
    case 480: return "SC_480_Temporarily_Unavailable";
    case 481: return "SC_481_Call_Transaction_Does_Not_Exist";
    case 482: return "SC_482_Loop_Detected";
    case 483: return "SC_483_Too_Many_Hops";
    case 484: return "SC_484_Address_Incomplete";
    case 485: return "SC_485_Ambiguous";
    case 486: return "SC_486_Busy_Here";
    case 487: return "SC_487_Request_Terminated";
    case 488: return "SC_488_Not_Acceptable_Here";
    case 489: return "SC_489_Bad_Event";
    case 491: return "SC_491_Request_Pending";
    case 493: return "SC_493_Undecipherable";
    case 494: return "SC_494_Security_Agreement_Required";
    case 498: return "SC_498_Feature_Success";
    case 499: return "SC_499_Feature_Fail";
    case 500: return "SC_500_Server_Internal_Error";
    case 501: return "SC_501_Not_Implemented";
    case 502: return "SC_502_Bad_Gateway";
    case 503: return "SC_503_Service_Unavailable";
    case 504: return "SC_504_Server_Time_out";
    case 505: return "SC_505_Version_Not_Supported";
    case 513: return "SC_513_Message_Too_Large";
    case 580: return "SC_580_Precondition_Failure";
    case 600: return "SC_600_Busy_Everywhere";
    case 603: return "SC_603_Decline";
    case 604: return "SC_604_Does_Not_Exist_Anywhere";
    case 606: return "SC_606_Not_Acceptable";
    // SC_MaxSipStatus (607), negative numbers and every other value not listed, 0 apart, give this
    // text.
    default: return "Unknown SIP statusCode";
  }
}

#endif  // CSCFCOMENUM_H
