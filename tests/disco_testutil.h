/* Small surfaces for pixel tests of the drawing context: a PlatSurface over a
** vector with guard pixels around it (right of each row and below the last),
** and pictures of pixels as rows of characters. */
#ifndef DISCO_TESTUTIL_H
#define DISCO_TESTUTIL_H

#include <string>
#include <vector>

#include "draw/ch_color.h"
#include "draw/ch_disco.h"

struct TestSurface {
  static constexpr u32 kGuard = 0x00ABCDEFu;
  static constexpr u32 kWhite = 0x00FFFFFFu;
  std::vector<u32> mem;
  PlatSurface s{};
  TestSurface(i32 w, i32 h, u32 fill = kWhite)
  {
    s.width = w;
    s.height = h;
    s.stride = (size_t)w + 3;
    mem.assign(s.stride * (size_t)(h + 2), kGuard);
    for (i32 y = 0; y < h; y++)
      for (i32 x = 0; x < w; x++) mem[(size_t)y * s.stride + (size_t)x] = fill;
    s.pixels = mem.data();
  }
  u32 At(i32 x, i32 y) const { return mem[(size_t)y * s.stride + (size_t)x]; }
  bool GuardIntact() const
  {
    for (size_t i = 0; i < mem.size(); i++) {
      size_t y = i / s.stride, x = i % s.stride;
      bool inside = y < (size_t)s.height && x < (size_t)s.width;
      if (!inside && mem[i] != kGuard) return false;
    }
    return true;
  }
  /* '.' white, '#' black, 'o' any other colour. */
  std::vector<std::string> Art() const
  {
    std::vector<std::string> rows;
    for (i32 y = 0; y < s.height; y++) {
      std::string r;
      for (i32 x = 0; x < s.width; x++) {
        u32 p = At(x, y);
        r += p == kWhite ? '.' : (p == 0 ? '#' : 'o');
      }
      rows.push_back(r);
    }
    return rows;
  }
};

/* A context over a test surface, drawing black on white. */
struct TestDisco {
  MirvakRGB pair[2] = {MV_RGB(0, 0, 0), MV_RGB(255, 255, 255)};
  Disco *D;
  explicit TestDisco(TestSurface &ts, MVXYi rowhi = 20)
  {
    D = NewDisco(pair, rowhi);
    DiscoSetSurface(D, &ts.s);
  }
  ~TestDisco() { FreeDisco(D); }
  TestDisco(const TestDisco &) = delete;
  TestDisco &operator=(const TestDisco &) = delete;
};

#endif
