#include "smf/ZKifstream.h"
#include "smf/FileNames.h"

ZKifstream::ZKifstream(const char* path) : std::ifstream(pathFromUtf8(path), std::ios::in | std::ios::binary) {}

ZKifstream::~ZKifstream() = default;
