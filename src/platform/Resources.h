// The built-in data tables, embedded into the binary at build time.
#pragma once

#include <cstddef>

struct TResource {
    const char* Name;
    const unsigned char* Data;
    size_t Size;
};

extern const TResource BuiltInResources[];
extern const size_t BuiltInResourceCount;
