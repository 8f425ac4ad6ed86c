/*
 * Turns names into paths in the material folder and drains the exported readers into byte vectors
 * for comparison.
 */
#include "tests/media/quicktime/qt_test_support.h"

namespace qttest {

std::string Material(const std::string& name) {
  return qeltest::CurrentFolder() + "\\qt_material\\" + name;
}

bool ReadMaterial(const std::string& name, std::vector<uint8_t>* bytes) {
  return qeltest::ReadFileBytes(Material(name), bytes);
}

std::vector<uint8_t> ReadFrames(QtMovieReader* r, uint32_t count) {
  std::vector<uint8_t> all;
  size_t frame = (size_t)r->height * (uint32_t)r->pitch;
  for (uint32_t i = 0; i < count; i++) {
    // A failed get ends the loop, so the caller sees fewer than count frames.
    if (QTFileGet(r) != 0) break;
    all.insert(all.end(), r->pixels, r->pixels + frame);
  }
  return all;
}

std::vector<uint8_t> ReadSound(QtSoundReader* r, size_t bytes, uint32_t request) {
  std::vector<uint8_t> all, piece(request);
  while (all.size() < bytes) {
    uint32_t n = QTSFileGet(r, piece.data(), request);
    // Zero would loop forever, and a larger n would copy past piece.
    if (n == 0 || n > request) break;
    // Whole pieces are kept, so the result may exceed `bytes`.
    all.insert(all.end(), piece.begin(), piece.begin() + n);
  }
  return all;
}

std::string Save(const qeltest::ScratchFolder& folder, const std::string& name,
                 const qtbuild::Bytes& bytes) {
  std::string path = folder / name;
  qeltest::WriteFileBytes(path, bytes);
  return path;
}

}  // namespace qttest
