/*
** ch_time.h: millisecond ticks and deadlines, the timer-inhibit flag, UTC and
** local date-time strings (ISO 8601), their validation, and the packed
** 5-byte UTC timestamp of dictionary records.
*/
#ifndef CH_TIME_H
#define CH_TIME_H

#include <ctime>

#include "mirvak.h"

/* ---- Ticks -------------------------------------------------------------- */

/* The tick delay milliseconds from now (wraps like the tick itself). */
MVCLOCK MirvakFutureTick(u32 delay);
/* True when the deadline has come, or lies more than maxDelay ms ahead (a
** stale or wrapped value). Wrap-safe: a deadline just past the 32-bit wrap
** fires when the tick reaches it, not at once. */
MVBool MirvakTickTockedB(MVCLOCK when, u32 maxDelay);
MVBool MirvakTickTocked(MVCLOCK when); /* maxDelay 1,000,000 ms */
/* The MVBoolOp accessor of the flag that holds back the application timer. */
MVBool TimerEventsAreInhibited(MVBoolOp yesNoAskToggle);
/* Sleeps delay ms with timer events held back. */
void DoNothing(u32 delay);

/* ---- Date and time ------------------------------------------------------ */

typedef struct MirvakTimeData {
  i32 year;   /* 1..9999 when valid */
  i32 month;  /* 1-12 */
  i32 day;    /* 1-31 */
  i32 hour;   /* 0-24 */
  i32 minute; /* 0-59 */
  i32 second; /* 0-60 */
} MirvakTimeData;

#define ZULU_TIME_SIZE 21  /* "%Y-%m-%dT%H:%M:%SZ" and its terminator */
#define LOCAL_TIME_SIZE 42 /* the local form with the zone's name */
#define ZULU_AND_LOCAL_SIZE 66

MVBool DateAndTimeAreOK(const MirvakTimeData *td);
/* Reads "%d-%d-%dT%d:%d:%dZ" (the "Z" not required); false when fewer than
** six numbers; else fills td (when given) and checks them. */
MVBool ZuluTimeStringIsOK(const char *timeString, MirvakTimeData *td);
/* Packs a valid Zulu time string into 5 bytes, big-endian bit fields: year
** 14, month 4, day 5, hour 5, minute 6, second 6. MV_NOT_OK (b untouched)
** for an invalid string. */
MVStatus ConvertIso8601ToFiveBytes(const char *timeString, uc *b);
/* Unpacks into a Zulu time string (21 bytes); MV_NOT_OK for an invalid date. */
MVStatus ConvertFiveBytesToIso8601(const uc *b, char *timeString);

char *MirvakZuluTimeString(char *timeString, size_t bufferSize, const struct tm *utc);
/* Up to six numbers "%d-%d-%dT%d:%d:%d" (missing ones 0) as seconds since
** 1970-01-01T00:00:00Z, whatever the local time zone. */
i64 MirvakZulu_time_t_FromString(const char *timeString);
MVStatus MirvakZuluTime(i64 t, struct tm *tmm);  /* MV_ERROR when it cannot convert */
MVStatus MirvakLocalTime(i64 t, struct tm *tmm);
MVStatus MirvakZuluTimeNow(struct tm *utc);      /* reports a failure */
char *MirvakZuluTimeStringNow(char *timeString, size_t bufferSize); /* null and "" on failure */
int MirvakZuluTimeStringAndYearNow(char *timeString, size_t bufferSize); /* the year, or 0 */
/* "%Y-%m-%dT%H:%M:%S%Z"; MV_ERR_PARAM (and "") when bufSize < 42. */
MVStatus MirvakLocalTimeStringNow(char *localTimeStrBuf, size_t bufSize);
/* "Zulu (local)" with at least 66 bytes, else "". Returns timeString. */
char *ZuluAndLocalTimeStringsNow(char *timeString, size_t timeStringSize);

/* ---- Clock sources (tests) ---------------------------------------------- */

/* Replaces the tick source (null: the platform's tick) and the wall clock
** (null: the system's time), so that tests can set the time. */
void MirvakTimeSetTickSource(MVCLOCK (*tick)(void));
void MirvakTimeSetWallClock(i64 (*now)(void));
/* Seconds since 1970 (UTC) from the wall clock in use. */
i64 MirvakTimeNow(void);

#endif /* CH_TIME_H */
