/*
 * Replays the sweep up to a given use and keeps the last values seen; a residue of zeros gives all
 * zeros.
 */
#include "zelm/encoder/residue_sweep.h"

namespace zelm::encoder {

void ResidueAfterUses(const std::array<int32_t, 64> &residue, uint32_t uses, std::array<int32_t, 64> &values) {
  values.fill(0);
  SweepResidue(residue, [&](const ResidueStep &s) {
    values = *s.values;
    return s.uses < uses;
  });
}

}  // namespace zelm::encoder
