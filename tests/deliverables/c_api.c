/* A C caller of qelutil.dll built against the public header only: switches, the buffered file
 * and its bit reader across the DLL boundary (calling convention, export names, record layout). */
#include <stdio.h>
#include <string.h>

#include "qelutil.h"

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    failures++;
  }
}

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "c_api.bin";
  char text[] = "movie.ziv /L104 /q";
  check(GetSwitchNum(text, 'L', 7) == 104, "GetSwitchNum finds /L104");
  check(strcmp(text, "movie.ziv  /q") == 0, "the switch is cut out of the text");
  check(GetSwitchNum(text, 'L', 7) == 7, "a missing switch gives the default");

  QelFileHandle* out = QelFileCreate(512, name);
  check(out != NULL, "QelFileCreate");
  if (!out) return 1;
  QelFilePutBits(out, 1, 1);
  QelFilePutBits(out, 2, 2);
  QelFilePutBits(out, 5, 3);
  QelFileByteAlign(out);
  QelFilePut32(out, 0x12345678u);
  check(out->writeError == 0, "no write error");
  QelFileClose(out);

  check(QelFileOpen(512, name, 252) == NULL, "access code 252 is refused");
  QelFileHandle* in = QelFileOpen(512, name, QELFILE_READ);
  check(in != NULL, "QelFileOpen");
  if (!in) return 1;
  check(QelFileSize(in) == 5, "five bytes written");
  check(QelFileGet8(in) == 0x2D, "bits 1, 2 and 5 pack into 0x2D");
  QelFileSetPos(in, 0);
  check(QelFileGetBits(in, 1) == 1, "first bit");
  check(QelFileGetBits(in, 2) == 2, "next two bits");
  check(QelFileGetBits(in, 3) == 5, "next three bits");
  check(QelFileGetPos(in) == 0, "a partly read byte counts as not yet read");
  QelFileByteAlign(in);
  check(QelFileGetBits(in, 32) == 0x12345678u, "a 32-bit value after the aligned byte");
  check(QelFileAtEnd(in), "at the end");
  QelFileClose(in);
  QelFileErase(name);
  printf("%s\n", failures ? "c_api: failures" : "c_api: all checks passed");
  return failures != 0;
}
