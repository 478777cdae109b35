/*
** mvtool_out.h: how the tools write their output files: through the
** program's one safe replace (plat_replace_*: a temporary file beside the
** target, written, synced, renamed over it, the folder synced), so a tool
** that is killed or cannot write leaves the old file whole. A temporary
** that an earlier, killed run of a tool left beside the same file is
** removed first: it is the tool's own output, and its lock shows that no
** run is writing it any more. Included by the tools that write files.
*/
#ifndef MVTOOL_OUT_H
#define MVTOOL_OUT_H

#include <cerrno>
#include <cstring>
#include <string>

#include "plat.h"

namespace {

/* Why the last replace step failed, in words. */
inline std::string
ToolWriteFailure(const PlatReplace &r, MVStatus st)
{
  int e = r.sysErr != 0 ? r.sysErr : errno;
  return e != 0 ? std::string(std::strerror(e)) : std::string(MVStatusMessage(st));
}

/* Starts writing path: "" with r ready, or why not. */
inline std::string
ToolWriteBegin(const std::string &path, PlatReplace *r)
{
  plat_replace_leftovers(path.c_str(), 1, nullptr, nullptr);
  errno = 0;
  MVStatus st = plat_replace_begin(path.c_str(), -1, r);
  return st == MV_OK ? std::string() : ToolWriteFailure(*r, st);
}

/* Ends the write: "" when path now holds the new file whole, else why (the
** old file is then as it was). */
inline std::string
ToolWriteEnd(PlatReplace *r)
{
  errno = 0;
  MVStatus st = plat_replace_commit(r, nullptr);
  return st == MV_OK ? std::string() : ToolWriteFailure(*r, st);
}

/* Writes n bytes to r's file; "" or why (r is then given up). */
inline std::string
ToolWriteBytes(PlatReplace *r, const void *data, size_t n)
{
  errno = 0;
  MVStatus st = plat_file_write(r->fd, data, n);
  if (st == MV_OK) return std::string();
  std::string why = ToolWriteFailure(*r, st);
  plat_replace_abort(r);
  return why;
}

/* Writes path whole from memory: "" or why. */
inline std::string
ToolWriteFile(const std::string &path, const void *data, size_t n)
{
  PlatReplace r;
  std::string why = ToolWriteBegin(path, &r);
  if (why.empty()) why = ToolWriteBytes(&r, data, n);
  if (why.empty()) why = ToolWriteEnd(&r);
  return why;
}

} // namespace

#endif /* MVTOOL_OUT_H */
