// The output file in progress, so that every way out can close and delete it.
#pragma once
#include <cstdio>

namespace ruvedi {

struct OutputTarget {
  FILE* file;      // open output file, or nullptr
  char path[512];  // output path (DOS spelling) while an extraction is in progress, else empty
};

extern OutputTarget output_target;

}  // namespace ruvedi
