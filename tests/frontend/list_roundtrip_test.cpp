// A list saved by the list editor's model, read back by the media layer's list reader: the same
// entries, in order, each with its start, end and repeat count, sequence patterns expanded, empty
// entries skipped; and the editor's warning limit is the reader's own.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "frontend/list_model.h"
#include "media/lists/list_reader.h"

namespace {

static_assert(kListReaderLineMax == kListLineMax, "the editor warns at the reader's limit");

struct Delivery {
  std::string name;
  int member;
  int32_t first, last;
  bool operator==(const Delivery& o) const {
    return name == o.name && member == o.member && first == o.first && last == o.last;
  }
};
std::ostream& operator<<(std::ostream& os, const Delivery& d) {
  return os << "{" << d.name << " " << d.member << " " << d.first << " " << d.last << "}";
}

// Every delivery up to the reader's end marker, for each of the two rule sets.
std::vector<Delivery> ReadBack(const std::string& file, ListRules rules) {
  QelFileHandle* f = QelFileOpen(1024, file.c_str(), QELFILE_READ);
  EXPECT_NE(f, nullptr);
  ListReader r;
  ListReaderStart(&r, f);
  std::vector<Delivery> got;
  char name[512];
  for (int i = 0; i < 100; i++) {
    int32_t first = -7, last = -7;
    int member = ListNextName(&r, rules, "", name, sizeof name, &first, &last);
    if (!name[0]) break;
    got.push_back({name, member, first, last});
  }
  EXPECT_EQ(r.failed, 0);
  QelFileClose(f);
  return got;
}

TEST(ListRoundTrip, SavedListReadsBackEntryForEntry) {
  ListModel m;
  m.folder = "C:\\media\\";   // the reader delivers names as written, without opening them
  m.entries = {"clip.avi", "", EditedEntry("clip b.avi /E20", "5", "20", ""),
               EditedEntry("movie.ziv", "10", "20", "3"), "shot??.tga*5-20 /S3 /E6",
               "D:\\o\\far.ziv /S1", "# a comment the editor keeps"};
  size_t longest = 0;
  std::string bytes = ListFileBytes(m, &longest);
  EXPECT_LT(longest, kListReaderLineMax);
  const char* file = "lists_rt.lst";
  FILE* out = fopen(file, "wb");
  ASSERT_NE(out, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), out);
  fclose(out);

  std::vector<Delivery> graphics = {
      {"C:\\media\\clip.avi", 0, 0, 0},
      {"C:\\media\\clip b.avi", 0, 5, 20},
      {"C:\\media\\movie.ziv", 0, 10, 20},
      {"C:\\media\\movie.ziv", 1, 10, 20},
      {"C:\\media\\movie.ziv", 1, 10, 20},
      {"C:\\media\\shot07.tga", 1, 0, 0},
      {"C:\\media\\shot08.tga", 1, 0, 0},
      {"C:\\media\\shot09.tga", 1, 0, 0},
      {"C:\\media\\shot10.tga", 1, 0, 0},
      {"D:\\o\\far.ziv", 0, 0, 0},
  };
  EXPECT_EQ(ReadBack(file, kListGraphics), graphics);
  // The sound reader takes the same file: milliseconds, no defaults to fold.
  std::vector<Delivery> sound = ReadBack(file, kListSound);
  ASSERT_GE(sound.size(), 5u);
  EXPECT_EQ(sound[0], (Delivery{"C:\\media\\clip.avi", 0, 0, 0}));
  EXPECT_EQ(sound[1], (Delivery{"C:\\media\\clip b.avi", 0, 5, 20}));
  EXPECT_EQ(sound[2], (Delivery{"C:\\media\\movie.ziv", 0, 10, 20}));
  EXPECT_EQ(sound.back(), (Delivery{"D:\\o\\far.ziv", 0, 1, 0}));

  // The editor opens its own file to the same entries (the folder dropped again).
  ListModel again;
  again.folder = m.folder;
  ReadListText(bytes, &again);
  EXPECT_EQ(again.entries, m.entries);
  remove(file);
}

TEST(ListRoundTrip, LongLinesAreFlaggedAtTheReadersLimit) {
  ListModel m;
  m.folder = "C:\\media\\";
  m.entries = {std::string(kListReaderLineMax - m.folder.size(), 'a'),
               std::string(kListReaderLineMax - m.folder.size() + 1, 'b')};
  size_t longest = 0;
  ListFileBytes(m, &longest);
  EXPECT_EQ(longest, kListReaderLineMax + 1);   // the second line: the dialog asks before saving
}

}  // namespace
