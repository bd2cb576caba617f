// The output file in progress, so that every way out can close and delete it.
#pragma once

namespace ruvedi {

struct OutputTarget {
  int descriptor;  // open output file, or -1
  char path[512];  // output path (DOS spelling) while an extraction is in progress, else empty
};

extern OutputTarget output_target;

}  // namespace ruvedi
