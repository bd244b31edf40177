#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A growable array of bytes. It is the byte vector itself, so every vector
// operation works on it; copying a buffer copies its bytes.
class buffer : public std::vector<std::uint8_t> {
public:
    buffer() = default;
    buffer(size_type count, std::uint8_t value) : std::vector<std::uint8_t>(count, value) {}
    template <typename Iterator>
    buffer(Iterator first, Iterator last) : std::vector<std::uint8_t>(first, last)
    {}

    buffer(const buffer&) = default;
    buffer(buffer&&) noexcept = default;
    buffer& operator=(const buffer&) = default;
    buffer& operator=(buffer&&) noexcept = default;
    virtual ~buffer() = default;

    // Diagnostic text: the object's address, never its bytes.
    virtual std::string print() const;
};
