/*
** Helpers shared by the test programs: private scratch folders and small file
** utilities. Each test program links mvtest.cpp.
*/
#ifndef MVTEST_H
#define MVTEST_H

#include <string>

/* A new empty folder for this test, under the build's test area; removed and
** made again on each call with the same name. */
std::string MvTestDir(const std::string &name);
/* Whole-file helpers for fixtures. */
std::string MvTestReadFile(const std::string &path);
void MvTestWriteFile(const std::string &path, const std::string &bytes);
/* The folder of kept fixtures (tests/fixtures). */
std::string MvTestFixtures(void);
/* The build folder, where the program and the tools are. */
std::string MvTestBin(void);

#endif
