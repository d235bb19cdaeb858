#pragma once
// The engine writes its own files (recipe files, the users file) through one function, so
// that the program using the engine decides how files reach the disk. Without one set, the
// engine writes atomically itself: a temporary file beside the target, named as the panel
// names its own ("<file>.presscon-save-XXXXXX"), every write and the sync checked before the
// rename, so a full disk leaves the old file and no temporary.
#include <functional>
#include <string>

namespace Mivo {

// Writes `bytes` as the whole content of `path`; `ownerOnly` asks for mode 0600. False, with
// the reason in `error`, when the file was not written (the old one then stays).
using FileOutput = std::function<bool(const std::string& path, const std::string& bytes, bool ownerOnly,
                                      std::string& error)>;

// Replaces the writer (an empty function restores the engine's own). Thread-safe.
void setFileOutput(FileOutput output);
// Writes through the writer set, or the engine's own.
bool writeFile(const std::string& path, const std::string& bytes, bool ownerOnly, std::string& error);

} // namespace Mivo
