/*
 * Passes the back ends' debug lines to the platform's debug output, behind one profile setting.
 */
#include "player/sound/debug_text.h"

#include "platform/debug_output.h"
#include "platform/profile.h"
#include "vex/decoder/constants.h"
#include "player/sound/sound_texts.h"

namespace orv::player::sound {
namespace {

bool DebugOn() {
  // Read at the first call and kept, so a later change of the setting has no effect until the
  // program restarts.
  static const bool on = platform::ProfileInt(vexor::kProfileSection, vexor::kProfileDebugKey, 0) == 1;
  return on;
}

}  // namespace

void DebugText(const std::string &text) {
  if (DebugOn()) platform::DebugOutput(text.c_str());
}

void DebugNumber(const char *text, int64_t number) {
  if (DebugOn()) DebugText(std::string(text) + std::to_string(number) + kMsgLineEnd);
}

}  // namespace orv::player::sound
