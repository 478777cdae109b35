/*
** ch_cfg_pending.cpp: stand-ins for the calls of ch_cfg_pending.h until their
** modules exist. Each answers "nothing there": no dictionary windows to
** rebuild, no transformations, no tools.
*/
#include "ch_cfg_pending.h"

void RedoDictionaryWindows(void) {}
void ResetSerialNumberRandomizer(void) {}

int NumTransformations(void) { return 0; }
MVBool IsTransformationHidden(int, MVBoolOp) { return 1; }
const char *TransformDescription(int) { return "-"; }

int NumTools(void) { return 0; }
int ToolIdentifierFromIndex(int) { return -1; }
MVBool IsToolHidden(int, MVBoolOp) { return 1; }
const char *GetToolDescriptionFromIdentifier(int) { return ""; }
void ShowAllToolbars(void) {}
