/*
** ch_time.cpp: time and timestamps.
**
** Mirvak's clock services: millisecond ticks with deadline tests, the flag
** that holds back the application timer while its work runs, UTC and local
** date-time strings in the ISO 8601 form written everywhere (error log,
** exported options, record metadata), their validation, and the packed
** 5-byte UTC timestamp stored with dictionary records:
**
**   bit 39 ........ 26 25..22 21..17 16..12 11..6 5..0
**       year (14)      month  day    hour   min   sec     most significant byte first
**
** Ticks are 32-bit milliseconds that wrap after about 49.7 days, so every
** comparison is made on the signed difference, never with < or >. The tick
** comes from the platform layer and the wall clock from the C library; both
** can be replaced by tests.
*/
#include "base/ch_time.h"

#include <climits>
#include <cstring>

#include "mirvak_bytes.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "plat.h"

static MVCLOCK (*tickSource)(void) = plat_tick_ms;
static i64 (*wallClock)(void);
static MVBool inhibitTimerEvents;

void
MirvakTimeSetTickSource(MVCLOCK (*tick)(void))
{
  tickSource = tick ? tick : plat_tick_ms;
}

void
MirvakTimeSetWallClock(i64 (*now)(void))
{
  wallClock = now;
}

static i64
nowSeconds(void)
{
  return wallClock ? wallClock() : (i64)time(nullptr);
}

i64
MirvakTimeNow(void)
{
  return nowSeconds();
}

/* ---- Ticks -------------------------------------------------------------- */

MVCLOCK
MirvakFutureTick(u32 delay)
{
  return tickSource() + delay;
}

MVBool
MirvakTickTockedB(MVCLOCK when, u32 maxDelay)
{
  MVCLOCK now = tickSource();
  u32 ahead = when - now; /* modulo 2^32 */
  /* reached: now is at or past when, measured on the wrapped difference */
  MVBool reached = (i32)(now - when) >= 0;
  return reached || ahead > maxDelay;
}

MVBool
MirvakTickTocked(MVCLOCK when)
{
  return MirvakTickTockedB(when, 1000000);
}

MVBool
TimerEventsAreInhibited(MVBoolOp yesNoAskToggle)
{
  return GetSetOrToggle(&inhibitTimerEvents, yesNoAskToggle);
}

void
DoNothing(u32 delay)
{
  /* the previous setting comes back afterwards, so a wait inside the timer's
  ** own work does not open the timer to re-entry */
  MVBool was = TimerEventsAreInhibited(MV_ASK);
  TimerEventsAreInhibited(MV_SET_TRUE);
  plat_sleep_ms(delay);
  TimerEventsAreInhibited(was ? MV_SET_TRUE : MV_SET_FALSE);
}

/* ---- Date and time ------------------------------------------------------ */

/* Reads up to six numbers the way "%d-%d-%dT%d:%d:%d" does, with the given
** separators between them; returns how many were read. Large numbers are
** clamped rather than overflowed. */
static int
scanSixNumbers(const char *s, i32 *v)
{
  static const char seps[] = "--T::";
  int count = 0;
  while (count < 6) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
    int sign = 1;
    if (*s == '+' || *s == '-') sign = *s++ == '-' ? -1 : 1;
    if (*s < '0' || *s > '9') break;
    i64 n = 0;
    for (; *s >= '0' && *s <= '9'; s++)
      if (n < INT_MAX) n = n * 10 + (*s - '0');
    if (n > INT_MAX) n = INT_MAX;
    v[count++] = (i32)(sign * n);
    if (count == 6 || *s != seps[count - 1]) break;
    s++;
  }
  return count;
}

MVBool
DateAndTimeAreOK(const MirvakTimeData *td)
{
  return td != nullptr && td->year >= 1 && td->year <= 9999 && td->month >= 1 && td->month <= 12 &&
         td->day >= 1 && td->day <= 31 && td->hour >= 0 && td->hour <= 24 && td->minute >= 0 &&
         td->minute <= 59 && td->second >= 0 && td->second <= 60;
}

MVBool
ZuluTimeStringIsOK(const char *timeString, MirvakTimeData *td)
{
  i32 v[6];
  MirvakTimeData t;
  if (timeString == nullptr || scanSixNumbers(timeString, v) < 6) return 0;
  t.year = v[0];
  t.month = v[1];
  t.day = v[2];
  t.hour = v[3];
  t.minute = v[4];
  t.second = v[5];
  if (td) *td = t;
  return DateAndTimeAreOK(&t);
}

MVStatus
ConvertIso8601ToFiveBytes(const char *timeString, uc *b)
{
  MirvakTimeData t;
  u64 v;
  if (!ZuluTimeStringIsOK(timeString, &t)) return MV_NOT_OK;
  v = ((u64)t.year << 26) | ((u64)t.month << 22) | ((u64)t.day << 17) | ((u64)t.hour << 12) |
      ((u64)t.minute << 6) | (u64)t.second;
  b[0] = (uc)(v >> 32); /* five bytes, big-endian */
  PutU32BE(b + 1, (u32)v);
  return MV_OK;
}

MVStatus
ConvertFiveBytesToIso8601(const uc *b, char *timeString)
{
  MirvakTimeData t;
  u64 v = (u64)b[0] << 32 | GetU32BE(b + 1);
  t.year = (i32)(v >> 26);
  t.month = (i32)((v >> 22) & 0xF);
  t.day = (i32)((v >> 17) & 0x1F);
  t.hour = (i32)((v >> 12) & 0x1F);
  t.minute = (i32)((v >> 6) & 0x3F);
  t.second = (i32)(v & 0x3F);
  if (!DateAndTimeAreOK(&t)) return MV_NOT_OK;
  /* the fields were checked, so the text is exactly 20 characters */
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute,
           t.second);
  MirvakStrCpy(timeString, text, ZULU_TIME_SIZE);
  return MV_OK;
}

char *
MirvakZuluTimeString(char *timeString, size_t bufferSize, const struct tm *utc)
{
  if (bufferSize == 0) return timeString;
  if (strftime(timeString, bufferSize, "%Y-%m-%dT%H:%M:%SZ", utc) == 0) timeString[0] = 0;
  return timeString;
}

i64
MirvakZulu_time_t_FromString(const char *timeString)
{
  i32 v[6] = {0, 0, 0, 0, 0, 0};
  struct tm tmm;
  if (timeString) scanSixNumbers(timeString, v);
  memset(&tmm, 0, sizeof tmm);
  tmm.tm_year = v[0] < INT_MIN + 1900 ? INT_MIN : v[0] - 1900; /* any text, no overflow */
  tmm.tm_mon = v[1] - 1;
  tmm.tm_mday = v[2];
  tmm.tm_hour = v[3];
  tmm.tm_min = v[4];
  tmm.tm_sec = v[5];
  return (i64)timegm(&tmm); /* UTC, whatever TZ says */
}

MVStatus
MirvakZuluTime(i64 t, struct tm *tmm)
{
  time_t tt = (time_t)t;
  return gmtime_r(&tt, tmm) ? MV_OK : MV_ERROR;
}

MVStatus
MirvakLocalTime(i64 t, struct tm *tmm)
{
  time_t tt = (time_t)t;
  return localtime_r(&tt, tmm) ? MV_OK : MV_ERROR;
}

MVStatus
MirvakZuluTimeNow(struct tm *utc)
{
  MVStatus st = MirvakZuluTime(nowSeconds(), utc);
  if (st != MV_OK) SorryGenericError("MirvakZuluTime failed");
  return st;
}

char *
MirvakZuluTimeStringNow(char *timeString, size_t bufferSize)
{
  struct tm utc;
  if (bufferSize == 0) return nullptr;
  timeString[0] = 0;
  if (MirvakZuluTimeNow(&utc) != MV_OK) return nullptr;
  MirvakZuluTimeString(timeString, bufferSize, &utc);
  return timeString[0] ? timeString : nullptr;
}

int
MirvakZuluTimeStringAndYearNow(char *timeString, size_t bufferSize)
{
  struct tm utc;
  if (bufferSize == 0) return 0;
  timeString[0] = 0;
  if (MirvakZuluTimeNow(&utc) != MV_OK) return 0;
  MirvakZuluTimeString(timeString, bufferSize, &utc);
  return timeString[0] ? utc.tm_year + 1900 : 0;
}

MVStatus
MirvakLocalTimeStringNow(char *localTimeStrBuf, size_t bufSize)
{
  struct tm local;
  if (bufSize < LOCAL_TIME_SIZE) {
    if (bufSize) localTimeStrBuf[0] = 0;
    return MV_ERR_PARAM;
  }
  localTimeStrBuf[0] = 0;
  if (MirvakLocalTime(nowSeconds(), &local) != MV_OK) return MV_ERROR;
  if (strftime(localTimeStrBuf, bufSize, "%Y-%m-%dT%H:%M:%S%Z", &local) == 0) {
    localTimeStrBuf[0] = 0;
    return MV_ERROR;
  }
  return MV_OK;
}

char *
ZuluAndLocalTimeStringsNow(char *timeString, size_t timeStringSize)
{
  char zulu[ZULU_TIME_SIZE], local[LOCAL_TIME_SIZE + 8];
  if (timeStringSize == 0) return timeString;
  timeString[0] = 0;
  if (timeStringSize < ZULU_AND_LOCAL_SIZE) return timeString;
  if (MirvakZuluTimeStringNow(zulu, sizeof zulu) && MirvakLocalTimeStringNow(local, sizeof local) == MV_OK)
    snprintf_safer(timeString, timeStringSize, "%s (%s)", zulu, local);
  return timeString;
}
