// What the kit's readers and writers report through their message callback: the last
// error (kind 2) and a declined overwrite (kind 3). The callback has no context
// argument, so the front end's one conversion keeps them here.
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

std::string &LastError();
bool OverwriteDeclined();
// The callback to hand the readers and writers.
uint8_t KeepMessages(const char *text, int32_t kind);

}  // namespace frontend
