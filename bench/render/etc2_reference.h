// A slow, near-exhaustive ETC2 colour search, the yardstick of the encoder's quality: what the format can reach on a
// block when time does not matter.
//
// Individual mode: every base colour and table of both sub-blocks, both orientations (exhaustive). Differential mode:
// every table and every base within 7 codes per channel of each sub-block's mean, paired under the difference limit.
// Planar mode: every code within 4 of the least-squares plane's, per channel. T and H modes: the colour groups of every
// pair of texels as seeds and of every split along the block's main axis, every distance, bases within a code of the
// groups' means, each then refined from the indices the texels took. The words are decoded by the real decoder; the
// error it measures is the one reported, and must equal the search's own.
#pragma once

#include "render/etc2/etc2.h"

namespace etc2bench
{
struct ReferenceResult
{
  render::etc2::Block block{}; // alpha from the encoder, colour from the search
  int error = 0;               // summed squared error of the red, green and blue samples, as decoded
  bool modelMatches = true;    // the decoded error equals the search's own figure
};

[[nodiscard]] ReferenceResult referenceBlock(const render::etc2::BlockTexels& texels);
} // namespace etc2bench
