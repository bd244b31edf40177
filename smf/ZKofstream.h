#pragma once

#include <fstream>

// An output file stream opened for raw bytes, created or emptied.
class ZKofstream : public std::ofstream {
public:
    explicit ZKofstream(const char* path);
    ~ZKofstream() override;
};
