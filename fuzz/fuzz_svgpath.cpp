/*
** Fuzz target for the path data of path strokes: the input is the text of
** one stroke's path, read over a 64-pixel box. The outline never holds more
** than its maximum of points, whatever the data.
*/
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zdl/ch_zz.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string text((const char *)data, size);
  OLInfo o;
  OLInit(&o, STROKE_TYPE_PATH, 0, 0, 64, 296);
  OLPoint box[2] = {{0, 4096}, {4096, 0}};
  MVStatus st = GetOutlineFromSVG_Path(&o, box, text.c_str());
  if (o.n > OL_MAX_POINTS) abort();
  if (st == MV_OK && o.n == 0) abort();
  return 0;
}
