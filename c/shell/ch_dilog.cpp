/*
** ch_dilog.cpp: the system's own dialogs.
**
** So far only the acknowledgements the error reports need, shown as platform
** message boxes over the current main window: a plain acknowledgement, and
** one that also offers to stop a category of reports for the session (asked
** as a Yes/No question, Yes ticking the stop choice). Both discard pending
** keyboard and mouse input first, so keys typed before the dialog appeared
** do not answer it. The OK/Cancel question (asked before quitting) is a
** platform box with those two buttons.
*/
#include "shell/ch_dilog.h"

#include "base/ch_pending.h"
#include "shell/ch_qiang.h"
#include "shell/ch_event.h"
#include "plat.h"

#include <string>

static const char stopReportingText[] = "Stop showing this type of message during this session";

static std::string
JoinLines(const char *msg, const char *msg2)
{
  std::string text = msg ? msg : "";
  if (msg2 && *msg2) {
    text += "\n";
    text += msg2;
  }
  return text;
}

void
DialogAck2(const char *msg, const char *msg2)
{
  MirvakFlushEvents();
  plat_message_box(GetMirvakWindow(), "Mirvak", JoinLines(msg, msg2).c_str(), PLAT_MB_OK);
}

void
DialogAck(const char *msg)
{
  DialogAck2(msg, nullptr);
}

void
DialogAckAndStopReporting(const char *msg, const char *msg2, MVBool *stopFlag)
{
  MirvakFlushEvents();
  std::string text = JoinLines(msg, msg2) + "\n\n" + stopReportingText + "?";
  /* the checkbox starts unticked: "No" is the default */
  int answer = plat_message_box(GetMirvakWindow(), "Mirvak", text.c_str(), PLAT_MB_YESNO | PLAT_MB_DEFAULT_NO);
  if (stopFlag) *stopFlag = (answer == PLAT_ID_YES);
}

MVStatus
DialogOKCancel(const char *question)
{
  int answer = plat_message_box(GetMirvakWindow(), "Mirvak", question ? question : "", PLAT_MB_OKCANCEL);
  return answer == PLAT_ID_OK ? MV_OK : MV_NOT_OK;
}
