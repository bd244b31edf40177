#pragma once

#include <cstdint>

#include "files/InputFileCheck.h"

namespace ferrowick {

// The largest dump file read, far beyond any real dump (the biggest are a
// few MiB): .mid and .syx files and standard input alike.
inline constexpr files::SizeLimit kDumpFileLimit{std::uint64_t{256} << 20, "256 MiB", "more than any dump"};

} // namespace ferrowick
