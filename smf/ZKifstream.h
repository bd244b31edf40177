#pragma once

#include <fstream>

// An input file stream opened for raw bytes: no translation of line ends.
class ZKifstream : public std::ifstream {
public:
    explicit ZKifstream(const char* path);
    ~ZKifstream() override;
};
