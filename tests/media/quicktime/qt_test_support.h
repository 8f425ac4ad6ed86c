// What the QuickTime reader tests share: names of the material that qtmux made, whole-movie
// reads through the exported readers, and writing a built movie into a scratch folder.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "include/qelutil.h"
#include "tests/media/quicktime/qt_builder.h"
#include "tests/platform/test_support.h"

namespace qttest {

// A file of the build-time material (Windows form, as both builds take it).
std::string Material(const std::string& name);
bool ReadMaterial(const std::string& name, std::vector<uint8_t>* bytes);

// Every frame of an open movie, from frame 0, as height x pitch bytes each.
std::vector<uint8_t> ReadFrames(QtMovieReader* r, uint32_t count);
// At least `bytes` bytes of sound from the reader's position, in requests of `request` bytes.
std::vector<uint8_t> ReadSound(QtSoundReader* r, size_t bytes, uint32_t request = 16384);

// Writes a movie into the folder and returns its name.
std::string Save(const qeltest::ScratchFolder& folder, const std::string& name,
                 const qtbuild::Bytes& bytes);

}  // namespace qttest
