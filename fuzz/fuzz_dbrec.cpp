/*
** Fuzz target for the record reader: the input is a record file's bytes; the
** first record is read whole, as one line and as metadata at offset 0 and at
** the offset the first two bytes name; the identity stamp is read at both of
** its places. The records are read from a memory stream (through stdio) and
** from a file (through its mapping).
*/
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mirvak_bytes.h"
#include "base/ch_dbid.h"
#include "base/ch_dbrec.h"

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0) return 0;
  std::vector<uint8_t> copy(data, data + size);
  FILE *f = fmemopen(copy.data(), copy.size(), "rb");
  if (f == nullptr) return 0;
  static char text[DBREC_MAX_TEXT + 1];
  char line[64];
  size_t len = 0;
  MirvakDbRecMetadata md;
  int attrTsSize = 0;
  MVBool archived = 0;
  MVFpos second = size >= 2 ? (MVFpos)GetU16BE(data) % (MVFpos)size : 0;
  const MVFpos places[2] = {0, second};
  FILE *onDisk = tmpfile();
  if (onDisk != nullptr && (fwrite(data, 1, size, onDisk) != size || fflush(onDisk) != 0)) {
    fclose(onDisk);
    onDisk = nullptr;
  }
  for (MVFpos at : places) {
    DbRecordReadBuf(f, at, text, sizeof text, &len, &md);
    DbRecordReadOneLine(f, at, line, sizeof line);
    ReadDbRecMetadata(f, at, &md, &attrTsSize);
    UseDbFileFposAskDbAttrArchiveBitIsSet(f, at, &archived);
    if (onDisk != nullptr) {
      DbRecordReadBuf(onDisk, at, text, sizeof text, &len, &md);
      DbRecordReadOneLine(onDisk, at, line, sizeof line);
    }
  }
  if (onDisk != nullptr) fclose(onDisk);
  DBID d;
  char desc[200];
  for (int ftype = 1; ftype <= 2; ftype++)
    if (DbIdRead(&d, f, ftype) == MV_OK) DbIdString(&d, desc, sizeof desc);
  fclose(f);
  return 0;
}
