// A whole file read into memory, for scripts, recordings and the settings file alike.
#pragma once

#include <optional>
#include <string>

namespace sg::host {

// The file's bytes; nullopt when it cannot be read, with the reason as an errno value (ENOENT
// for a missing file, EISDIR or EIO for a folder or a failing disk).
std::optional<std::string> read_whole_file(const std::string& path, int& reason);

}  // namespace sg::host
