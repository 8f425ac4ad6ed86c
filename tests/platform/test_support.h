// Helpers shared by the tests of the platform layer and of the utility core: scratch folders,
// whole-file reads and writes, and running /usr/bin/python3 as an independent checker.
//
// Tests name files in Windows form in both builds ("Z:\...", which the POSIX layer maps onto
// "/"), so the same paths go to the code under test natively and under Wine.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace qeltest {

// A folder of its own for one test program, below the current folder (the ctest working
// folder, which is on Z: in both builds), removed with everything in it at destruction.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }  // Windows form, no trailing '\'
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

// The current folder of the process in Windows form ("Z:\...").
std::string CurrentFolder();
// The name the C library and std::filesystem of this build take for a Windows-form path: the
// POSIX name natively, the path itself under Wine.
std::string HostPath(const std::string& winPath);
// The POSIX name of a path on Z: (what a Linux program such as python3 needs in both builds).
std::string UnixPath(const std::string& winPath);

bool ReadFileBytes(const std::string& winPath, std::vector<uint8_t>* out);
bool WriteFileBytes(const std::string& winPath, const std::vector<uint8_t>& bytes);
bool WriteFileText(const std::string& winPath, const std::string& text);
bool MakeFolder(const std::string& winPath);
bool FileExists(const std::string& winPath);

// The source folder of the project (QEL_SOURCE_DIR, which ctest sets), as a POSIX name.
std::string SourceDirUnix();

// Runs /usr/bin/python3 with the script (a POSIX name) and arguments, and waits until it has
// written `resultPath` (a Windows-form name). The script must write its result under another
// name and rename it into place, because under Wine a Linux program cannot be waited for and the
// file's appearance is the only sign that it finished. False with a reason in *why on failure.
bool RunPython(const std::string& scriptUnix, const std::vector<std::string>& args,
               const std::string& resultPath, std::string* why);
bool PythonAvailable();

bool RunningUnderWine();

}  // namespace qeltest
