// A node's art file on any text: split into label, speaker, count and text
// lines, the draw made for any point of [0, 1), and the companion line built
// when the draw chooses a line the file holds. A huge, negative or garbled
// count never chooses a line outside the file.
#include <cstring>

#include "chat/public_lines.h"
#include "fuzz/fuzz_target.h"
#include "nodes/line_shapes.h"

namespace gabline::fuzz {
namespace {

int ArtFileOne(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string alias(in.Take(in.Byte() % 48));
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) bits = (bits << 8) | in.Byte();
  const double x = double(bits) / 4294967296.0;  // [0, 1)
  ArtFile art;
  if (!ParseArtFile(std::string(in.Rest()), art)) return 0;
  const long p = DrawArtLine(x, art.count);
  if (p >= 1 && p <= long(art.texts.size())) {
    const std::string line = CompanionLine(art, art.texts[p - 1], alias);
    Require(line.rfind(CompanionPrefix(art.label, art.speaker), 0) == 0);
  }
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(art_file, gabline::fuzz::ArtFileOne)
