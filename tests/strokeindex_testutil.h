/* What the character lists read besides the dictionaries: the Big5 and GB
** tables of the hanzi filter, and a stroke index of a test's own entries. */
#ifndef STROKEINDEX_TESTUTIL_H
#define STROKEINDEX_TESTUTIL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ch_path.h"
#include "base/ch_tree.h"
#include "mvtest.h"
#include "text/ch_filfo.h"

/* The Big5 and GB tables the hanzi filter asks, written by mvcodetab into
** a folder of the test's own named name and loaded (FFFinish lets them go). */
static inline void
LoadCodeTables(const char *name)
{
  std::string tables = MvTestDir(name);
  ASSERT_EQ(MvTestRunTool({"mvcodetab", "write", tables}).exitCode, 0);
  FFInitializeFromFolder(tables.c_str());
}

/* One entry of a stroke index: its key bytes and the character. */
typedef struct StrokeIndexEntry {
  std::vector<uc> key;
  ZiNum zin;
} StrokeIndexEntry;

/* A stroke index "bihua.mirvaktree" in the data folder holding entries. */
static inline void
WriteStrokeIndex(const std::vector<StrokeIndexEntry> &entries)
{
  MirvakTreeInitialize();
  char db[1024];
  ASSERT_EQ(GetMirvakFilePath(db, sizeof db, BINPATH, "bihua.mirvaktree"), MV_OK);
  MirvakTree *t = MirvakTreeCreateDefaultType(db);
  ASSERT_NE(t, nullptr);
  for (const StrokeIndexEntry &e : entries)
    ASSERT_GE(MirvakTreeInsert(t, e.key.data(), (MVTreeKeyLen)e.key.size(), e.zin, 1), 0);
  MirvakTreeClose(t);
}

#endif
