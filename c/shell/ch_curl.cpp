/*
** ch_curl.cpp: the HTTP client and the update check.
**
** One libcurl easy handle serves the whole run. Every request first resets
** it, so no option of an earlier request (a POST body, a cookie file) leaks
** into the next, then sets all it needs: https only for the address and for
** every redirect (at most five), peer and host verification, the reply capped
** at MIR_CURL_MAX_REPLY bytes and the time limit handed to libcurl as well,
** so it holds in real time even where our own tick is virtual.
**
** libcurl is opened on first use (dlopen), not when the program loads: with
** the libraries it brings (TLS, Kerberos, LDAP, SSH) it cost the start a
** hundred milliseconds and more before the window showed, and most runs
** never make a request. Its calls are taken from it once into curlLib.
*/
#include "shell/ch_curl.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "base/ch_time.h"
#include "shell/ch_dilog.h"
#include "shell/ch_prog.h"
#include "text/ch_w.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef MIRVAK_MAKER_HOST
#define MIRVAK_MAKER_HOST ""
#endif

namespace {

struct MirvakCurlData {
  Wenjian *w;
  u32 nBytesReceived;
  MVCLOCK timeLimit; /* 0: none */
  ProgressEventInfo *pei;
  CURL *curl;
};

/* The calls of libcurl the client makes, taken from the library once. */
struct CurlCalls {
  CURL *(*easy_init)(void);
  CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL *);
  void (*easy_reset)(CURL *);
  void (*easy_cleanup)(CURL *);
  const char *(*easy_strerror)(CURLcode);
  char *(*easy_escape)(CURL *, const char *, int);
  void (*free)(void *);
  char *(*version)(void);
  CURLM *(*multi_init)(void);
  CURLMcode (*multi_add_handle)(CURLM *, CURL *);
  CURLMcode (*multi_remove_handle)(CURLM *, CURL *);
  CURLMcode (*multi_perform)(CURLM *, int *);
  CURLMcode (*multi_poll)(CURLM *, struct curl_waitfd *, unsigned int, int, int *);
  CURLMsg *(*multi_info_read)(CURLM *, int *);
  CURLMcode (*multi_cleanup)(CURLM *);
};
CurlCalls curlLib;
int curlLibState; /* 0 not opened yet, 1 open, -1 cannot be opened */

/* Opens libcurl on first use; whether its calls are at hand. */
bool
CurlLibOpen(void)
{
  if (curlLibState != 0) return curlLibState > 0;
  curlLibState = -1;
  void *h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) return false;
  bool ok = true;
#define TAKE(field, name) \
  ok = ok && (curlLib.field = reinterpret_cast<decltype(curlLib.field)>(dlsym(h, name))) != nullptr
  TAKE(easy_init, "curl_easy_init");
  TAKE(easy_setopt, "curl_easy_setopt");
  TAKE(easy_getinfo, "curl_easy_getinfo");
  TAKE(easy_perform, "curl_easy_perform");
  TAKE(easy_reset, "curl_easy_reset");
  TAKE(easy_cleanup, "curl_easy_cleanup");
  TAKE(easy_strerror, "curl_easy_strerror");
  TAKE(easy_escape, "curl_easy_escape");
  TAKE(free, "curl_free");
  TAKE(version, "curl_version");
  TAKE(multi_init, "curl_multi_init");
  TAKE(multi_add_handle, "curl_multi_add_handle");
  TAKE(multi_remove_handle, "curl_multi_remove_handle");
  TAKE(multi_perform, "curl_multi_perform");
  TAKE(multi_poll, "curl_multi_poll");
  TAKE(multi_info_read, "curl_multi_info_read");
  TAKE(multi_cleanup, "curl_multi_cleanup");
#undef TAKE
  if (!ok) {
    dlclose(h);
    return false;
  }
  curlLibState = 1;
  return true;
}

CURL *theMirvakCurl = nullptr;
std::string userAgent;
char cookieFilename[] = ""; /* switches the cookie engine on without a file */

const struct {
  u16 code;
  const char *reason;
} reasonPhrases[] = {
  {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"},
  {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
  {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"}, {208, "Already Reported"},
  {226, "IM Used"},
  {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
  {304, "Not Modified"}, {305, "Use Proxy"}, {306, "(Unused)"}, {307, "Temporary Redirect"},
  {308, "Permanent Redirect"},
  {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
  {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
  {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
  {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
  {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
  {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
  {425, "Unassigned"}, {426, "Upgrade Required"}, {427, "Unassigned"}, {428, "Precondition Required"},
  {429, "Too Many Requests"}, {430, "Unassigned"}, {431, "Request Header Fields Too Large"},
  {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
  {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
  {507, "Insufficient Storage"}, {508, "Loop Detected"}, {509, "Unassigned"}, {510, "Not Extended"},
  {511, "Network Authentication Required"},
};
static_assert(sizeof reasonPhrases / sizeof reasonPhrases[0] == 63, "one phrase per registered code");

CURL *
GetTheMirvakCurl(void)
{
  if (theMirvakCurl) return theMirvakCurl;
  theMirvakCurl = CurlLibOpen() ? curlLib.easy_init() : nullptr;
  if (theMirvakCurl == nullptr) {
    SorryGenericWarning("Failed to initialize the CURL library");
    return nullptr;
  }
  userAgent = "Mirvak/" MIRVAK_VERSION_TEXT;
  if (MIRVAK_MAKER_HOST[0]) userAgent += " (https://" MIRVAK_MAKER_HOST "/; https://" MIRVAK_MAKER_HOST "/contact)";
  if (userAgent.size() >= 300) userAgent.resize(299);
  if (curlLib.easy_setopt(theMirvakCurl, CURLOPT_USERAGENT, userAgent.c_str()) != CURLE_OK)
    SorryGenericWarning("Failed to set the CURL user agent");
  return theMirvakCurl;
}

size_t
CurlWriteFunction(char *bytes, size_t size, size_t count, void *data)
{
  MirvakCurlData *cd = (MirvakCurlData *)data;
  size_t n = size * count;
  /* a reply past the cap fails the request: nothing is kept of its excess */
  if (n > MIR_CURL_MAX_REPLY - cd->nBytesReceived) return 0;
  if (WjAppend(cd->w, bytes, (WjPos)n) != MV_OK) return 0;
  cd->nBytesReceived += (u32)n;
  return n;
}

int
CurlXferInfoFunction(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  MirvakCurlData *cd = (MirvakCurlData *)data;
  if (cd->pei && cd->pei->cancel) return 1;
  if (cd->timeLimit == 0) return 0;
  return MirvakTickTocked(cd->timeLimit) ? 1 : 0;
}

/* Sets every option of one request; the first failure's code. */
CURLcode
SetRequestOptions(CURL *c, MirvakCurlData *cd, const char *url, const char *fields, u32 timeLimitMs)
{
  CURLcode rc = CURLE_OK;
#define SET(opt, val)                                   \
  do {                                                  \
    if (rc == CURLE_OK) rc = curlLib.easy_setopt(c, opt, val); \
  } while (0)
  SET(CURLOPT_USERAGENT, userAgent.c_str());
  SET(CURLOPT_URL, url);
  if (fields) {
    SET(CURLOPT_POSTFIELDS, fields);
    SET(CURLOPT_COOKIEFILE, cookieFilename);
  } else {
    SET(CURLOPT_HTTPGET, 1L);
  }
  SET(CURLOPT_WRITEFUNCTION, CurlWriteFunction);
  SET(CURLOPT_WRITEDATA, cd);
  SET(CURLOPT_NOPROGRESS, 0L);
  SET(CURLOPT_XFERINFOFUNCTION, CurlXferInfoFunction);
  SET(CURLOPT_XFERINFODATA, cd);
  SET(CURLOPT_FOLLOWLOCATION, 1L);
  SET(CURLOPT_MAXREDIRS, 5L);
  SET(CURLOPT_PROTOCOLS_STR, "https");
  SET(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  SET(CURLOPT_SSL_VERIFYPEER, 1L);
  SET(CURLOPT_SSL_VERIFYHOST, 2L);
  const char *ca = getenv("MIRVAK_UPDATE_CA");
  if (ca && *ca) SET(CURLOPT_CAINFO, ca);
  SET(CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)MIR_CURL_MAX_REPLY);
  if (timeLimitMs) SET(CURLOPT_TIMEOUT_MS, (long)timeLimitMs);
  SET(CURLOPT_NOSIGNAL, 1L);
  SET(CURLOPT_REFERER, url);
#undef SET
  return rc;
}

/* How often a transfer of a long job looks at Stop (and hands the GUI
** thread its turn) while it waits on the network. */
#define CURL_CHECK_MS 50

/* Runs the prepared request. With a long job's record it goes through the
** multi interface, waiting at most CURL_CHECK_MS at a time, so that Stop ends
** it within that time whatever the server does (libcurl's own progress
** callback may come only once a second); without one it is a plain
** perform. */
CURLcode
PerformWatched(CURL *c, ProgressEventInfo *pei)
{
  if (pei == nullptr || !pei->doProgress) return curlLib.easy_perform(c);
  CURLM *m = curlLib.multi_init();
  if (m == nullptr) return curlLib.easy_perform(c);
  CURLcode rc = CURLE_OK;
  if (curlLib.multi_add_handle(m, c) != CURLM_OK) {
    curlLib.multi_cleanup(m);
    return curlLib.easy_perform(c);
  }
  int running = 1;
  while (running) {
    if (curlLib.multi_perform(m, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    if (!running) break;
    if (GenericProgressShouldStop(pei)) {
      rc = CURLE_ABORTED_BY_CALLBACK; /* the connection goes with the handle's removal */
      break;
    }
    curlLib.multi_poll(m, nullptr, 0, CURL_CHECK_MS, nullptr);
  }
  int left = 0;
  for (CURLMsg *msg; rc == CURLE_OK && (msg = curlLib.multi_info_read(m, &left)) != nullptr;)
    if (msg->msg == CURLMSG_DONE) rc = msg->data.result;
  curlLib.multi_remove_handle(m, c);
  curlLib.multi_cleanup(m);
  return rc;
}

/* Waits ms before a request is tried again; 0 when the job was stopped
** meanwhile. On a worker the wait is real time, looked at in short steps. */
MVBool
WaitBeforeRetry(ProgressEventInfo *pei, u32 ms)
{
  if (pei == nullptr || !pei->doProgress) {
    DoNothing(ms);
    return 1;
  }
  for (u32 waited = 0; waited < ms; waited += CURL_CHECK_MS) {
    if (GenericProgressShouldStop(pei)) return 0;
    plat_sleep_ms(CURL_CHECK_MS);
  }
  return !GenericProgressShouldStop(pei);
}

} /* namespace */

const char *
HttpReasonPhrase(long status)
{
  for (const auto &r : reasonPhrases)
    if (r.code == status) return r.reason;
  return "?";
}

MVBool
HttpResponseCodeIsSuccess(long status)
{
  return status >= 200 && status <= 299;
}

void
MirCurlDescribeHttpResponse(Wenjian *msgs, long status, const char *url, const char *context)
{
  if (msgs == nullptr) return;
  WjPrintF("N", msgs, "%s: response to HTTP GET was %s%s, for URL %s", context ? context : "",
           HttpReasonPhrase(status), HttpResponseCodeIsSuccess(status) ? "" : " (not success)", url ? url : "");
}

MVStatus
MirCurlGetOrPost(Wenjian *w, const char *url, const char *fields, Wenjian *msgs, ProgressEventInfo *pei,
                 u32 timeLimitMs, long *status)
{
  const char *method = fields ? "POST" : "GET";
  if (status) *status = 0;
  if (w == nullptr || url == nullptr) return MV_NOT_OK;
  CURL *c = GetTheMirvakCurl();
  if (c == nullptr) return MV_NOT_OK;
  MirvakCurlData cd = {w, 0, timeLimitMs ? MirvakFutureTick(timeLimitMs) : 0, pei, c};
  if (timeLimitMs && cd.timeLimit == 0) cd.timeLimit = 1; /* 0 means no limit */

  curlLib.easy_reset(c);
  CURLcode rc = SetRequestOptions(c, &cd, url, fields, timeLimitMs);
  if (rc != CURLE_OK) {
    if (msgs) WjPrintF("N", msgs, "Error setting Curl option for HTTP %s: %s (%d)", method, curlLib.easy_strerror(rc), (int)rc);
    return MV_NOT_OK;
  }
  rc = PerformWatched(c, pei);
  for (int left = 3; rc == CURLE_COULDNT_CONNECT && left >= 0; left--) {
    if (msgs) WjPrintF("N", msgs, "Trying again after CURLE_COULDNT_CONNECT (%d)", left);
    if (!WaitBeforeRetry(pei, 1000)) {
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    rc = PerformWatched(c, pei);
  }
  if (rc != CURLE_OK) {
    if (rc == CURLE_ABORTED_BY_CALLBACK && pei && pei->cancel) return MV_ERR_CANCELED;
    if (msgs == nullptr) return MV_NOT_OK;
    if (rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_OPERATION_TIMEDOUT) {
      WjPrintF("N", msgs, "Error: timed out performing Curl HTTP %s", method);
    } else {
      WjPrintF("N", msgs, "Error performing Curl HTTP %s: %s (%d) ", method, curlLib.easy_strerror(rc), (int)rc);
      WjPrintF("N", msgs, "URL: %s", url);
    }
    return MV_NOT_OK;
  }
  long code = 0;
  CURLcode got = curlLib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  if (status) *status = code;
  if (msgs && code != 200) {
    if (got != CURLE_OK) {
      WjPrintF("N", msgs, "Error getting response code from Curl HTTP %s: %s (%d) ", method, curlLib.easy_strerror(got),
               (int)got);
    } else {
      char when[200];
      WjPrintF("N", msgs, "HTTP %s: response = %ld %s, at %s", method, code, HttpReasonPhrase(code),
               ZuluAndLocalTimeStringsNow(when, sizeof when));
    }
  }
  return MV_OK;
}

MVStatus
MirCurlGet(Wenjian *w, const char *url, Wenjian *msgs, ProgressEventInfo *pei, u32 timeLimitMs, long *status)
{
  return MirCurlGetOrPost(w, url, nullptr, msgs, pei, timeLimitMs, status);
}

MVStatus
MirCurlPostForm(Wenjian *w, const char *url, const char *fields, Wenjian *msgs, ProgressEventInfo *pei,
                u32 timeLimitMs, long *status)
{
  return MirCurlGetOrPost(w, url, fields ? fields : "", msgs, pei, timeLimitMs, status);
}

char *
MirCurlEscape(const char *s)
{
  CURL *c = GetTheMirvakCurl();
  if (c == nullptr || s == nullptr) return nullptr;
  return curlLib.easy_escape(c, s, 0);
}

void
MirCurlFree(char *s)
{
  if (s) curlLib.free(s);
}

const char *
MirCurlVersionString(void)
{
  return CurlLibOpen() ? curlLib.version() : "libcurl cannot be loaded";
}

void
MirCurlCleanup(void)
{
  if (theMirvakCurl) curlLib.easy_cleanup(theMirvakCurl);
  theMirvakCurl = nullptr;
}

/* ---- Update check -------------------------------------------------------- */

MVBool
MirvakUpdateBase(char *buf, size_t bufSize)
{
  const char *env = getenv("MIRVAK_UPDATE_URL");
  std::string base;
  if (env && *env) base = env;
  else if (MIRVAK_MAKER_HOST[0]) base = "https://" MIRVAK_MAKER_HOST;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty() || base.size() >= bufSize) return 0;
  memcpy(buf, base.c_str(), base.size() + 1);
  return 1;
}

namespace {

const char cantReach[] = "Unable to access the internet server to check for updates.";
const char noAddress[] = "Checking for updates is not available: this copy of Mirvak has no update address.";

/* Whether the build or the environment gives the update service an address
** at all (a build without the maker's web host has none). */
bool
UpdateAddressGiven(void)
{
  const char *env = getenv("MIRVAK_UPDATE_URL");
  return (env && *env) || MIRVAK_MAKER_HOST[0];
}

/* The "host[:port]" of an https address, lower-cased; empty when the address
** is not https. */
std::string
HttpsAuthority(const char *url)
{
  if (MirvakStrNICmp(url, "https://", 8) != 0) return "";
  const char *a = url + 8, *e = a;
  while (*e && *e != '/' && *e != '?' && *e != '#') e++;
  std::string host(a, e);
  if (host.find('@') != std::string::npos || host.empty()) return ""; /* no user part */
  for (char &ch : host) ch = (char)tolower((unsigned char)ch);
  return host;
}

/* Reads "%d.%d.%d" and nothing else; false otherwise. */
bool
ParseVersion(const char *s, int v[3])
{
  int n = 0;
  if (sscanf(s, "%d.%d.%d%n", &v[0], &v[1], &v[2], &n) != 3) return false;
  if (s[n] != 0 || !isdigit((unsigned char)s[0])) return false;
  return v[0] >= 0 && v[1] >= 0 && v[2] >= 0;
}

/* The address of the first later line beginning with key ("update="). */
bool
FindKeyLine(Wenjian *w, const char *key, std::string &out)
{
  char line[1001];
  size_t k = strlen(key);
  WjGoToTop(w);
  WjReadChompLineAndMove(w, line, sizeof line);
  while (WjGetPos(w) < WjNBytes(w)) {
    if (WjReadChompLineAndMove(w, line, sizeof line) <= 0) break;
    if (strncmp(line, key, k) == 0) {
      out = line + k;
      return true;
    }
  }
  return false;
}

} /* namespace */

namespace {

/* The update check's request, run as a long job. */
struct UpdateRequest {
  Wenjian *w;       /* the reply */
  const char *url;
  MVStatus st;      /* of the transfer */
  long status;      /* the HTTP status */
};

void
UpdateRequestWorker(ProgressEventInfo *pei)
{
  UpdateRequest *r = (UpdateRequest *)pei->info;
  r->st = MirCurlGet(r->w, r->url, nullptr, pei, 10000, &r->status);
}

} /* namespace */

void
CheckWebForMirvakUpdatesWj(Wenjian *w)
{
  char base[600];
  if (!MirvakUpdateBase(base, sizeof base)) {
    /* no service is configured: nothing is sent, and the user is told why
    ** rather than that a server could not be reached */
    DialogAck(UpdateAddressGiven() ? cantReach : noAddress);
    return;
  }
  char sys[300];
  GetSystemVersionString(sys, sizeof sys);
  char *esc = MirCurlEscape(sys);
  char url[1001];
  int n = snprintf(url, sizeof url, "%s/cgi-bin/update.cgi?product=%s&version=%s&platform=%s&system=%s", base, "qrv",
                   MIRVAK_VERSION_TEXT, "linux", esc ? esc : "unknown");
  MirCurlFree(esc);
  if (n < 0 || (size_t)n >= sizeof url) {
    DialogAck(cantReach);
    return;
  }
  /* The request is a long job: off the GUI thread, behind a progress dialog
  ** whose Stop ends the transfer at once. Nothing else of the program is
  ** touched until it is over. */
  UpdateRequest r = {w, url, MV_NOT_OK, 0};
  GenericProgressWrapper(&r, 1, "Checking for updates...", nullptr, UpdateRequestWorker, nullptr, nullptr, nullptr,
                         nullptr);
  if (r.st == MV_ERR_CANCELED) return; /* the user stopped it: nothing to tell */
  if (r.st != MV_OK || !HttpResponseCodeIsSuccess(r.status)) {
    DialogAck(cantReach);
    return;
  }
  char first[101];
  WjGoToTop(w);
  WjReadChompLine(w, first, sizeof first);
  int theirs[3], ours[3];
  if (!ParseVersion(first, theirs) || !ParseVersion(MIRVAK_VERSION_TEXT, ours)) {
    DialogAck(cantReach);
    return;
  }
  bool newer = theirs[0] != ours[0] ? theirs[0] > ours[0]
               : theirs[1] != ours[1] ? theirs[1] > ours[1]
                                      : theirs[2] > ours[2];
  std::string addr;
  std::string host = HttpsAuthority(base);
  if (newer) {
    /* only a page on the update service's own host, over https, is opened */
    if (FindKeyLine(w, "update=", addr) && !host.empty() && HttpsAuthority(addr.c_str()) == host)
      LaunchURL(addr.c_str());
    else
      DialogAck("A newer version appears to exist but the URL was not found.");
    return;
  }
  if (FindKeyLine(w, "upgrade=", addr) && !host.empty() && HttpsAuthority(addr.c_str()) == host) {
    char q[400];
    snprintf(q, sizeof q, "Mirvak %s is the latest update for version 4. An upgrade\nto Mirvak 5 or later exists. Visit the upgrade web page?",
             MIRVAK_VERSION_TEXT);
    if (DialogOKCancel(q) == MV_OK) LaunchURL(addr.c_str());
    return;
  }
  char msg[200];
  snprintf(msg, sizeof msg, "Mirvak is already up to date with version %s", MIRVAK_VERSION_TEXT);
  DialogAck(msg);
}

void
CheckWebForMirvakUpdates(void)
{
  Wenjian *w = WjTemp();
  if (w == nullptr) {
    SorryNoMemory(1212);
    return;
  }
  CheckWebForMirvakUpdatesWj(w);
  WjFree(w);
}
