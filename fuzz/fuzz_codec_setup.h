/*
** fuzz_codec_setup.h: what the codec and RTF targets need once: a block
** store for documents (in a private folder when none is set) and, when the
** build has written them, the Big5 and GB code tables.
*/
#ifndef FUZZ_CODEC_SETUP_H
#define FUZZ_CODEC_SETUP_H

#include <cstdlib>
#include <string>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_zinum.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"

static inline void
FuzzCodecSetup(void)
{
  static bool done;
  if (done) return;
  done = true;
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    static char tmpl[] = "/tmp/mvfuzzXXXXXX";
    if (mkdtemp(tmpl) != nullptr) setenv("XDG_RUNTIME_DIR", tmpl, 1);
  }
  if (MirvakStartCore(CORE_STORE) != MV_OK) abort();
  const char *bin = getenv("MIRVAK_BIN");
  if (bin) FFInitializeFromFolder((std::string(bin) + "/codetab-check").c_str());
}

/* Aborts unless the text's bytes are well-formed UTF-8. */
static inline void
FuzzCheckUTF8(Twxt *t)
{
  std::string s((size_t)TwxtNBytes(t) + 1, 0);
  TwxtSeekStart(t);
  s.resize((size_t)TwxtRead(t, s.data(), TwxtNBytes(t), TwxtNBytes(t) + 1));
  for (const char *p = s.c_str(); *p;) {
    int n;
    if (ZiNumberLen(p, &n) == ZI_BAD) abort();
    p += n;
  }
}

#endif
