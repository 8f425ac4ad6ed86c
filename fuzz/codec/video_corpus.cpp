// Writes the fuzz target's seed corpus: small movies of every revision and plane layout made of
// every block type. Run by hand when the format's writers change:
//   video_corpus_writer fuzz/codec/corpus/fuzz_video_movie
#include <stdio.h>

#include "codec/video/movie_format.h"
#include "tests/encoder/video/video_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: video_corpus_writer FOLDER\n");
    return 2;
  }
  struct Seed {
    char revision;
    uint32_t width, height, frames, fileFlags, types, tracks;
  };
  const Seed seeds[] = {
    {'i', 16, 16, 3, 0, 0x3FF, 0},
    {'i', 24, 8, 2, FileAlpha, 0x3FF, 1},
    {'i', 33, 17, 4, 0, 0x3FF, 2},
    {'i', 8, 8, 2, FileGrey, 0x3FF, 0},
    {'h', 40, 24, 3, 0, 0x3FF, 1},
    {'g', 17, 31, 2, FileAlpha, 0x3FF, 0},
    {'f', 48, 16, 2, 0, 0x3FF, 0},
    {'i', 64, 48, 2, 0, 1u << 1 | 1u << 9 | 1u << 3, 0},
    {'i', 32, 32, 3, 0, 1u << 4 | 1u << 7 | 1u << 5, 0},
    {'i', 96, 16, 2, FileAlpha, 0x3FF, 3},
  };
  FixtureRng rng{20240601};
  int n = 0;
  for (const Seed& s : seeds) {
    FixtureRandomMovie m = RandomFixtureMovie(rng, s.revision, s.width, s.height, s.frames,
                                              s.fileFlags, s.types, s.tracks);
    char name[512];
    snprintf(name, sizeof name, "%s/seed-%02d-%c-%ux%u.ziv", argv[1], n++, s.revision, s.width,
             s.height);
    FILE* f = fopen(name, "wb");
    if (!f || fwrite(m.file.data(), 1, m.file.size(), f) != m.file.size() || fclose(f) != 0) {
      fprintf(stderr, "cannot write %s\n", name);
      return 1;
    }
  }
  return 0;
}
