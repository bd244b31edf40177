#include "smf/ZKofstream.h"

ZKofstream::ZKofstream(const char* path)
    : std::ofstream(path, std::ios::out | std::ios::binary | std::ios::trunc) {}

ZKofstream::~ZKofstream() = default;
