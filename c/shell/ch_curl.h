/*
** ch_curl.h: the HTTP client (libcurl's easy interface, one handle for the
** whole run) and the update check built on it.
**
** Every request is https only, the redirects it follows included; the peer's
** certificate and host name are verified against the system's CAs (or the
** file named by MIRVAK_UPDATE_CA). A reply is kept to at most 64 KiB.
*/
#ifndef CH_CURL_H
#define CH_CURL_H

#include "mirvak.h"

/* Largest reply body kept; a longer one fails the request. */
#define MIR_CURL_MAX_REPLY 65536

/* Fetches url into w: a POST of fields when they are given, else a GET.
** MV_OK when the transfer completed, whatever its HTTP status (*status);
** MV_ERR_CANCELED when pei's job was stopped; MV_NOT_OK otherwise. Failures
** are described as lines in msgs (may be null). timeLimitMs 0: no time
** limit. A connection refused is tried again after a second, at most four
** times. Called by a long job's worker with its record, the transfer (and
** the wait before a new try) looks at Stop every 50 ms and ends at once. */
MVStatus MirCurlGetOrPost(Wenjian *w, const char *url, const char *fields, Wenjian *msgs, ProgressEventInfo *pei,
                          u32 timeLimitMs, long *status);
MVStatus MirCurlGet(Wenjian *w, const char *url, Wenjian *msgs, ProgressEventInfo *pei, u32 timeLimitMs,
                    long *status);
MVStatus MirCurlPostForm(Wenjian *w, const char *url, const char *fields, Wenjian *msgs, ProgressEventInfo *pei,
                         u32 timeLimitMs, long *status);
/* libcurl's escaping of the whole text (null without a handle); release it
** with MirCurlFree. */
char *MirCurlEscape(const char *s);
void MirCurlFree(char *s);
const char *MirCurlVersionString(void);
void MirCurlCleanup(void);

/* The reason phrase of an HTTP status, "?" when unknown. */
const char *HttpReasonPhrase(long status);
MVBool HttpResponseCodeIsSuccess(long status);
/* Appends "<context>: response to HTTP GET was <reason>[ (not success)], for
** URL <url>" to msgs. */
void MirCurlDescribeHttpResponse(Wenjian *msgs, long status, const char *url, const char *context);

/* The update service's base address ("https://host"): MIRVAK_UPDATE_URL when
** set, else the maker's web host of the build; false when there is none. */
MVBool MirvakUpdateBase(char *buf, size_t bufSize);
/* The update check command: asks the update service whether a newer version
** exists and opens its page. The request runs as a long job ("Checking for
** updates..."); Stop ends it without a word. */
void CheckWebForMirvakUpdates(void);
void CheckWebForMirvakUpdatesWj(Wenjian *w);

#endif /* CH_CURL_H */
