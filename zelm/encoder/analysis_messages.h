// Texts of the plane compression's internal consistency errors, shown in a message
// box with this caption.
#pragma once

namespace zelm::encoder {

inline constexpr const char *kErrorCaption = "Zelm Error";
inline constexpr const char *kMsgBandwidthError = "Bandwidth error!";
inline constexpr const char *kMsgUnknownBlockType = "Unknown block type.";

}  // namespace zelm::encoder
