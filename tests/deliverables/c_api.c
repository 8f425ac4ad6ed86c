/* A C caller of qelutil.dll built against the public header only: switches, the buffered file
 * and its bit reader across the DLL boundary (calling convention, export names, record layout). */
#include <stdio.h>
#include <string.h>

#include "qelutil.h"

static int failures = 0;

/* Reports and carries on, so one run shows several failures. Callers must still test a pointer
   themselves before using it. */
static void check(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    failures++;
  }
}

/* The sound families: raw PCM through the sound input (the record read in place), a Huffman tree
 * and a raw compressed-sound chunk. */
static void sound_api(const char* name) {
  /* The 100 samples are 0, 2, 4 up to 198. The file holding them is read twice, by SFileOpen and
     CSFileOpen, and erased at the end. */
  unsigned char pcm[100], got[256];
  int i;
  QelFileHandle* f = QelFileCreate(512, name);
  for (i = 0; i < 100; i++) pcm[i] = (unsigned char)(i * 2);
  QelFilePut(f, pcm, 100);
  QelFileClose(f);
  {
    SFileRecord* r = SFileOpen(name, 0, 16, 0, 0, 0, 0, 8000 * 8, 0, 0, NULL);
    check(r != NULL, "SFileOpen of raw PCM");
    if (!r) return;
    check(r->sourceRate == 8000 && r->outputBits == 16 && r->outputFrameBytes == 2,
          "the record's formats in place");
    /* The 100 one-byte samples become 200 bytes, fewer than the 255 asked for. */
    check(SFileGet(r, got, 255) == 200, "two bytes a sample, whole frames only");
    /* Sample 0 becomes -128 * 256, stored low byte first as 00 80. The last sample, 198, has 70 as
       its high byte, at index 199. */
    check(got[0] == 0x00 && got[1] == 0x80 && got[199] == (unsigned char)(198 - 128),
          "8-bit samples widened to 16 bits");
    check(SFileGet(r, got, 256) == 0 && r->finished == 1, "then finished");
    SFileClose(r);
  }
  {
    char out[300];
    HuffTree* t = HuffOpen(1);
    QelFileHandle* o;
    snprintf(out, sizeof out, "%s.huff", name);
    o = QelFileCreate(512, out);
    HuffSetOutput(t, o);
    HuffInitStats(t);
    /* Counts are five of 10, two of 20 and one of 30. Joining the two rarest first leaves 10 with
       one bit and the others with two, hence the two bits expected for 30. */
    for (i = 0; i < 8; i++) HuffAddStat(t, i < 5 ? 10 : i < 7 ? 20 : 30);
    check(HuffStartEncode(t) == 32, "a tree of three symbols");
    HuffEncode(t, 30);
    check(t->bitsWritten == 2 && t->symbolsWritten == 1, "a code of two bits");
    /* The tree is closed before the file it writes to, and the caller closes that file itself. */
    HuffClose(t);
    QelFileClose(o);
    {
      CSFileRecord* c = CSFileOpen(name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8000 * 8, 0, NULL);
      check(c != NULL && c->raw == 1, "CSFileOpen of raw PCM");
      if (c) {
        o = QelFileCreate(512, out);
        CSFileSetOutput(c, o);
        CSFilePut(c, 40);
        /* The chunk is the 40 sound bytes plus 4 more. */
        check(c->lastSoundBytes == 40 && c->lastChunkBytes == 44, "a raw chunk");
        CSFileClose(c);
        QelFileClose(o);
      }
    }
    QelFileErase(out);
  }
  QelFileErase(name);
}

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "c_api.bin";
  /* This must be a writable array, since GetSwitchNum edits the text in place. */
  char text[] = "movie.ziv /L104 /q";
  check(GetSwitchNum(text, 'L', 7) == 104, "GetSwitchNum finds /L104");
  check(strcmp(text, "movie.ziv  /q") == 0, "the switch is cut out of the text");
  /* The first call removed the switch, so the same query now falls back to 7. */
  check(GetSwitchNum(text, 'L', 7) == 7, "a missing switch gives the default");

  QelFileHandle* out = QelFileCreate(512, name);
  check(out != NULL, "QelFileCreate");
  if (!out) return 1;
  /* Fields fill a byte from its lowest bit: 1 + (2 << 1) + (5 << 3) = 45, or 0x2D. Aligning then
     makes the 32-bit value start at byte 1, five bytes in total. */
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
  /* Rewinds, because the byte read above moved the position past the bit fields. */
  QelFileSetPos(in, 0);
  check(QelFileGetBits(in, 1) == 1, "first bit");
  check(QelFileGetBits(in, 2) == 2, "next two bits");
  check(QelFileGetBits(in, 3) == 5, "next three bits");
  check(QelFileGetPos(in) == 0, "a partly read byte counts as not yet read");
  /* Drops the two unused bits of the first byte. */
  QelFileByteAlign(in);
  check(QelFileGetBits(in, 32) == 0x12345678u, "a 32-bit value after the aligned byte");
  check(QelFileAtEnd(in), "at the end");
  QelFileClose(in);
  QelFileErase(name);
  sound_api(name);
  printf("%s\n", failures ? "c_api: failures" : "c_api: all checks passed");
  /* The exit status is 1 if any check failed, else 0. */
  return failures != 0;
}
