#include "smf/ZKifstream.h"

ZKifstream::ZKifstream(const char* path) : std::ifstream(path, std::ios::in | std::ios::binary) {}

ZKifstream::~ZKifstream() = default;
