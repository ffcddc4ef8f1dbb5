// The conversions orvconv runs, one per kind of output. Each returns the process's
// exit status and prints its one-line failure itself.
#pragma once

#include <memory>
#include <string>

#include "common/picture_input.h"
#include "orvconv/options.h"

namespace orvconv {

enum class OutputKind { kStills, kAvi, kFlic, kVexor, kZelm, kWave, kUnknown };

OutputKind KindOf(const std::string &output);
// 8 bits: outputs that hold only palette indices, or any picture output with --colours.
bool WantsIndexed(OutputKind kind, const std::string &output, const Settings &settings);

int Fail(const std::string &message);
// The input as the picture outputs read it.
std::unique_ptr<frontend::PictureInput> OpenPictures(const Settings &settings, frontend::Colour colour,
                                                     std::string &error);

// Stills, AVI and FLIC through the graphics writer.
int ConvertPictures(const Settings &settings, OutputKind kind);
int ConvertToVexor(const Settings &settings);
// True colour through the compressed-video encoder, with the input's sound.
int ConvertToZelm(const Settings &settings);
int ConvertSound(const Settings &settings);

}  // namespace orvconv
