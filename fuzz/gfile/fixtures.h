// Files for the graphics reader's fuzz targets: a folder of its own per process, the
// kinds' file names, and the small pictures list files name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::fuzz {

// The extensions the first input byte chooses among.
inline constexpr const char *kExtensions[] = {".bmp", ".tga", ".pcx", ".png", ".raw", ".gif", ".tif", ".jpg",
                                              ".flc", ".vxr", ".zlm", ".avi", ".mov", ".wav", ".lst", ""};

// A folder made once per process, holding a.bmp, f01.tga and f02.tga.
const std::string &Folder();
void Save(const std::string &path, const uint8_t *data, size_t size);
// Small seed files, by extension.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedFiles();

}  // namespace orv::fuzz
