// Model-based test of the buffered byte and bit file: random sequences of byte, bit, seek,
// align, flush, line and direction-changing operations run on a real file and on an in-memory
// model of the logical stream, over several buffer sizes. After every operation the logical
// position and bit position must agree; now and then the size and the end test; at the end the
// bytes of the file.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "include/qelutil.h"
#include "tests/platform/test_support.h"

namespace {

// The file as the stream describes it. Writing: `pos` is where the next whole byte goes and the
// low `b` bits of `bits` wait for the rest of their byte. Reading: `pos` is the next byte not yet
// touched and, while `b` is not 0, `bits` is the byte whose first `b` bits were used.
struct Model {
  std::vector<uint8_t> bytes;
  bool writing = false;
  uint64_t pos = 0;
  uint32_t b = 0;
  uint32_t bits = 0;

  uint64_t Logical() const { return writing ? pos : pos - (b ? 1 : 0); }
  uint64_t Size() const { return bytes.size(); }
  void Store(uint64_t at, uint8_t v) {
    if (at >= bytes.size()) bytes.resize((size_t)at + 1, 0);
    bytes[(size_t)at] = v;
  }
  void ToWriting() {
    if (writing) return;
    pos = Logical();  // the partly used byte is written over
    writing = true;
    b = bits = 0;
  }
  void CompletePartial() {
    if (!writing || b == 0) return;
    Store(pos++, (uint8_t)bits);
    b = bits = 0;
  }
  void ToReading() {
    if (!writing) return;
    uint64_t p = pos;  // reading resumes at the byte that was not complete
    CompletePartial();
    writing = false;
    pos = p;
    b = bits = 0;
  }
  void PutBits(uint64_t value, uint32_t n) {
    ToWriting();
    for (uint32_t i = 0; i < n; i++) {
      bits |= (uint32_t)((value >> i) & 1) << b;
      if (++b == 8) {
        Store(pos++, (uint8_t)bits);
        b = bits = 0;
      }
    }
  }
  void PutRaw(const uint8_t* p, size_t n) {  // the raw bytes; pending bits stay pending
    ToWriting();
    for (size_t i = 0; i < n; i++) Store(pos++, p[i]);
  }
  uint64_t BitsLeft() const {
    uint64_t whole = pos < Size() ? (Size() - pos) * 8 : 0;
    return whole + (!writing && b ? 8 - b : 0);
  }
  uint64_t GetBits(uint32_t n) {
    ToReading();
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; i++) {
      if (b == 0) bits = bytes[(size_t)pos++];
      v |= (uint64_t)((bits >> b) & 1) << i;
      b = (b + 1) % 8;
    }
    if (b == 0) bits = 0;
    return v;
  }
  // Reading past the end: the bits there read as zero, and the stream ends at the end of the
  // file with no partial byte.
  uint64_t GetBitsToTheEnd(uint32_t n) {
    ToReading();
    uint64_t left = BitsLeft();
    if (left >= n) return GetBits(n);
    uint64_t v = GetBits((uint32_t)left);
    pos = Size();
    b = bits = 0;
    return v;
  }
  void SetPos(uint64_t target) {
    if (target == Logical()) return;  // no move, and the bit position stays
    CompletePartial();
    pos = target;
    b = bits = 0;
  }
  void ByteAlign() {
    if (writing) CompletePartial();
    b = bits = 0;
  }
  void Align(uint32_t n) {
    ByteAlign();
    if (n <= 1) return;
    uint64_t p = Logical(), r = p % n;
    if (r == 0) return;
    uint64_t target = p + (n - r);
    uint64_t size = Size() > p ? Size() : p;
    if (target <= size) {
      SetPos(target);
      return;
    }
    SetPos(size);
    std::vector<uint8_t> zeros((size_t)(target - size), 0);
    PutRaw(zeros.data(), zeros.size());
  }
};

class Runner {
 public:
  Runner(int32_t capacity, const std::string& name, unsigned seed, bool startWithContent)
      : capacity_(capacity < 0 ? -capacity : capacity), name_(name), rng_(seed) {
    if (startWithContent) {
      m_.bytes = RandomBytes(rng_() % 3000);
      EXPECT_TRUE(qeltest::WriteFileBytes(name, m_.bytes));
      f_ = QelFileOpen(capacity, name.c_str(), QELFILE_READWRITE);
    } else {
      f_ = QelFileCreate(capacity, name.c_str());
      m_.writing = true;
    }
  }
  ~Runner() { QelFileClose(f_); }  // a run that failed half way
  bool ok() const { return f_ != nullptr; }

  void Run(int steps) {
    for (int i = 0; i < steps && !::testing::Test::HasFailure(); i++) {
      Step();
      trace_ += "\n";
      ASSERT_EQ(QelFileGetPos(f_), m_.Logical()) << trace_;
      ASSERT_EQ(QelFileBitPos(f_), m_.b) << trace_;
      if (rng_() % 8 == 0) {
        ASSERT_EQ(QelFileSize(f_), m_.Size()) << trace_;
        ASSERT_EQ(QelFileAtEnd(f_) != 0, m_.Logical() >= m_.Size() || sawEnd_) << trace_;
      }
    }
  }

  void Finish() {
    QelFileClose(f_);
    f_ = nullptr;
    m_.CompletePartial();
    std::vector<uint8_t> disk;
    ASSERT_TRUE(qeltest::ReadFileBytes(name_, &disk));
    ASSERT_EQ(disk.size(), m_.bytes.size()) << trace_;
    for (size_t i = 0; i < disk.size(); i++) {
      ASSERT_EQ(disk[i], m_.bytes[i]) << "byte " << i << trace_;
    }
  }

 private:
  // Random bytes with line ends among them, so that lines are short.
  std::vector<uint8_t> RandomBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t& x : v) {
      uint32_t r = rng_() % 20;
      x = r == 0 ? '\n' : r == 1 ? '\r' : (uint8_t)rng_();
    }
    return v;
  }
  uint32_t Length() {  // lengths around the buffer's capacity, and small ones
    uint32_t c = capacity_;
    switch (rng_() % 6) {
      case 0: return c > 1 ? c - 1 : 1;
      case 1: return c ? c : 2;
      case 2: return c + 1;
      case 3: return 2 * c + 3;
      default: return 1 + rng_() % 12;
    }
  }
  void Note(const std::string& s) { trace_ += s; }

  void Step() {
    uint32_t op = rng_() % 15;
    uint32_t v32 = rng_();
    switch (op) {
      case 0: {
        uint32_t n = 1 + rng_() % 32;
        Note("PutBits " + std::to_string(v32) + " " + std::to_string(n));
        QelFilePutBits(f_, v32, n);
        m_.PutBits(v32, n);
        sawEnd_ = false;
        break;
      }
      case 1: {
        uint32_t w = 1u << (rng_() % 3);  // 1, 2 or 4 bytes
        Note("Put" + std::to_string(8 * w));
        if (w == 1) QelFilePut8(f_, v32);
        else if (w == 2) QelFilePut16(f_, v32);
        else QelFilePut32(f_, v32);
        m_.PutBits(v32, 8 * w);
        sawEnd_ = false;
        break;
      }
      case 2:
      case 3: {
        std::vector<uint8_t> data = RandomBytes(Length());
        bool raw = op == 3;
        Note(std::string(raw ? "PutNB " : "Put ") + std::to_string(data.size()));
        uint32_t done = raw ? QelFilePutNB(f_, data.data(), (uint32_t)data.size())
                            : QelFilePut(f_, data.data(), (uint32_t)data.size());
        EXPECT_EQ(done, data.size());
        if (raw) {
          m_.PutRaw(data.data(), data.size());
        } else {
          for (uint8_t x : data) m_.PutBits(x, 8);
        }
        sawEnd_ = false;
        break;
      }
      case 4:
      case 5: {
        // Values; now and then one that the end of the file cuts (the rest reads as zero).
        uint32_t n = op == 4 ? 1 + rng_() % 32 : 8u << (rng_() % 3);
        Model probe = m_;
        probe.ToReading();
        bool cut = probe.BitsLeft() < n;
        if (cut && rng_() % 3 != 0) break;
        Note((op == 4 ? "GetBits " : "Get") + std::to_string(n) + (cut ? " past the end" : ""));
        uint32_t got = op == 4 ? QelFileGetBits(f_, n)
                       : n == 8 ? QelFileGet8(f_) : n == 16 ? QelFileGet16(f_) : QelFileGet32(f_);
        EXPECT_EQ(got, m_.GetBitsToTheEnd(n)) << trace_;
        if (cut) sawEnd_ = true;
        break;
      }
      case 6: {
        // Bit-aware bytes; past the end the count says how many whole bytes there were.
        uint32_t n = Length();
        Model probe = m_;
        probe.ToReading();
        bool cut = probe.BitsLeft() < 8ull * n;
        if (cut && rng_() % 3 != 0) break;
        Note("Get " + std::to_string(n) + (cut ? " past the end" : ""));
        uint32_t whole = cut ? (uint32_t)(probe.Size() - probe.pos) : n;
        std::vector<uint8_t> got(n);
        EXPECT_EQ(QelFileGet(f_, got.data(), n), whole) << trace_;
        m_.ToReading();
        for (uint32_t i = 0; i < whole; i++) EXPECT_EQ(got[i], (uint8_t)m_.GetBits(8)) << i << trace_;
        if (cut) {
          m_.GetBitsToTheEnd(8);
          sawEnd_ = true;
        }
        break;
      }
      case 7: {
        // Raw bytes: with bits pending they come from behind the partly used byte. Past the end
        // (only from a byte boundary) the read comes back short and the handle is at its end.
        Model probe = m_;  // as it will be once reading
        probe.ToReading();
        uint64_t left = probe.pos < probe.Size() ? probe.Size() - probe.pos : 0;
        uint32_t n = Length();
        bool pastEnd = probe.b == 0 && rng_() % 4 == 0;
        if (pastEnd) n = (uint32_t)left + 1 + rng_() % 5;
        if (!pastEnd && left < n) break;
        m_.ToReading();
        Note("GetNB " + std::to_string(n));
        std::vector<uint8_t> got(n, 0xCC);
        uint32_t expect = n < left ? n : (uint32_t)left;
        EXPECT_EQ(QelFileGetNB(f_, got.data(), n), expect) << trace_;
        for (uint32_t i = 0; i < expect; i++) EXPECT_EQ(got[i], m_.bytes[(size_t)m_.pos + i]) << i << trace_;
        m_.pos += expect;
        if (expect < n) sawEnd_ = true;
        break;
      }
      case 8: {
        uint64_t target;
        switch (rng_() % 4) {
          case 0: target = m_.Logical(); break;  // no move at all
          case 1: target = m_.Size(); break;
          default: target = m_.Size() ? rng_() % (m_.Size() + 1) : 0;
        }
        Note("SetPos " + std::to_string(target));
        uint64_t before = m_.Logical();
        EXPECT_EQ(QelFileSetPos(f_, target), before) << trace_;
        if (target != before) sawEnd_ = false;
        m_.SetPos(target);
        break;
      }
      case 9:
        Note("ByteAlign");
        QelFileByteAlign(f_);
        m_.ByteAlign();
        break;
      case 10: {
        static const uint32_t kAligns[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 32, 100};
        uint32_t n = kAligns[rng_() % (sizeof kAligns / sizeof *kAligns)];
        Note("Align " + std::to_string(n));
        uint64_t before = m_.Logical();
        QelFileAlign(f_, n);
        m_.Align(n);
        if (m_.Logical() != before) sawEnd_ = false;
        break;
      }
      case 11: {
        int hard = rng_() % 16 == 0;
        Note(hard ? "Flush hard" : "Flush");
        QelFileFlush(f_, hard);
        if (m_.writing) m_.CompletePartial();
        break;
      }
      case 12: {
        // A line: bit-aware bytes up to a line feed or size - 1 of them, while the position is
        // below the size; trailing CR and LF are dropped. (From a partly read byte the last
        // byte of the file cannot be read whole, which a model of positions does not cover.)
        if (!m_.writing && m_.b != 0) break;
        static const int32_t kSizes[] = {1, 2, 3, 8, 64};
        int32_t size = kSizes[rng_() % 5];
        Note("GetLine " + std::to_string(size));
        std::string want;
        while ((int32_t)want.size() < size - 1 && m_.Logical() < m_.Size()) {
          char c = (char)m_.GetBits(8);
          want += c;
          if (c == '\n') break;
        }
        while (!want.empty() && (want.back() == '\r' || want.back() == '\n')) want.pop_back();
        char line[80];
        memset(line, 'x', sizeof line);
        EXPECT_EQ(QelFileGetLine(f_, line, size), line);
        EXPECT_EQ(std::string(line, want.size()), want) << trace_;  // zero bytes may be in it
        EXPECT_EQ(line[want.size()], 0) << trace_;
        break;
      }
      case 13: {
        // Past the end at a byte boundary: the missing bytes of a value read as zero.
        Model probe = m_;
        probe.ToReading();
        uint64_t left = probe.pos < probe.Size() ? probe.Size() - probe.pos : 0;
        if (probe.b != 0 || left >= 4) break;
        m_.ToReading();
        Note("Get32 at the end");
        uint32_t want = 0;
        for (uint64_t i = 0; i < left; i++) want |= (uint32_t)m_.bytes[(size_t)(m_.pos + i)] << (8 * i);
        EXPECT_EQ(QelFileGet32(f_), want) << trace_;
        m_.pos += left;
        sawEnd_ = true;
        break;
      }
      default:
        Note("(query)");
        break;
    }
  }

  uint32_t capacity_;
  std::string name_;
  std::mt19937 rng_;
  Model m_;
  QelFileHandle* f_ = nullptr;
  bool sawEnd_ = false;  // the last read came back short
  std::string trace_;
};

class FileModel : public ::testing::TestWithParam<int32_t> {};

TEST_P(FileModel, RandomSequences) {
  qeltest::ScratchFolder dir("model" + std::to_string(GetParam()));
  for (unsigned seq = 0; seq < 250 && !HasFailure(); seq++) {
    std::string name = dir / ("f" + std::to_string(seq % 4) + ".bin");
    Runner r(GetParam(), name, 1000 * (unsigned)GetParam() + seq, seq % 2 == 1);
    ASSERT_TRUE(r.ok()) << name;
    r.Run(200);
    if (HasFailure()) return;
    r.Finish();
  }
}

// A negative size asks for a buffer of its absolute value.
INSTANTIATE_TEST_SUITE_P(BufferSizes, FileModel, ::testing::Values(0, 1, 3, 8, 4096, -8));

}  // namespace
