/*
** Fuzz target for the flexible flashcard passes: the input is a stack file's
** text. It is loaded; then every card of the normalised stack is read,
** rewritten and deleted, and the stack is shuffled, stripped of its
** histories and listed by question.
*/
#include <cstdint>
#include <cstring>
#include <string>

#include "app/ch_init.h"
#include "base/ch_b.h"
#include "base/ch_err.h"
#include "base/ch_sys.h"
#include "cards/ch_cards_int.h"
#include "cards/ch_flax.h"
#include "text/ch_w.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static bool ready = MirvakStartCore(CORE_STORE) == MV_OK;
  if (!ready) return 0;
  TemporarilySetWarnings(0);
  MirvakRandSeed(1);
  Wenjian *in = CardsDocFromString(std::string((const char *)data, size));
  Wenjian *stack = WjTemp();
  u32 count = 0, cats[FLAX_N_CATEGORIES] = {0}, total = 0;
  char owner[100] = "", reward[100] = "";
  WjPos first = WJPOS_NONE;
  RandomHanziList rh{};
  if (in && stack &&
      FlaxNormalizeAndGetOwnerRewardEtc(in, stack, &count, cats, FLAX_N_CATEGORIES, owner, reward, sizeof owner,
                                        &total, &first, &rh) == MV_OK) {
    for (WjPos pos = first; pos != FlaxGoToBackOfStack(stack);) {
      FlaxCardData card{};
      if (FlaxGetCardDataFromXML(stack, pos, &card) == MV_OK) {
        card.eventWhat = "y";
        Wenjian *out = WjTemp();
        FlaxUpdateCard(stack, pos, out, &card);
        WjFree(out);
      }
      FlaspFreeCardWenjian(&card);
      WjPos next = FlaxGoToNewPlace(stack, pos, 1);
      if (next <= pos) break;
      pos = next;
    }
    Wenjian *out = WjTemp();
    FlaxShuffle(stack, out, count, first);
    WjFree(out);
    out = WjTemp();
    FlaxRemoveHistory(stack, out);
    WjFree(out);
    out = WjTemp();
    FlaxExtractQuestions(stack, out);
    WjFree(out);
    while (count-- > 0 && FlaxDeleteCard(stack, first) == MV_OK) {}
    FlaxWriteXMLHeader(stack, first, owner, reward);
  }
  WjFree(stack);
  WjFree(in);
  SorryResetForTests();
  return 0;
}
