#include "smf/ZKofstream.h"
#include "smf/FileNames.h"

ZKofstream::ZKofstream(const char* path)
    : std::ofstream(pathFromUtf8(path), std::ios::out | std::ios::binary | std::ios::trunc) {}

ZKofstream::~ZKofstream() = default;
