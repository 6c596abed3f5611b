#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "util/huge_pages.h"

// Zero-filled storage for a large table of static duration whose elements are
// constructed when the program starts, before main. A table of records with
// a virtual destructor is never all zero bytes, so as a plain static array
// its whole initial contents (and a relocation for every vtable pointer)
// would be stored in the program file and touched at start-up anyway; here
// the file holds none of it.
//
//     StartupTable<Color[900][900]> storage;
//     Color (&pixels)[900][900] = storage.table();

template <typename Array>
class StartupTable {
public:
    using Element = std::remove_all_extents_t<Array>;
    static constexpr size_t elementCount = sizeof(Array) / sizeof(Element);

    StartupTable() {
        preferHugePages(bytes_, sizeof bytes_);
        std::uninitialized_default_construct_n(reinterpret_cast<Element*>(bytes_), elementCount);
    }
    StartupTable(const StartupTable&) = delete;
    StartupTable& operator=(const StartupTable&) = delete;

    Array& table() { return *std::launder(reinterpret_cast<Array*>(bytes_)); }

private:
    alignas(Element) unsigned char bytes_[sizeof(Array)];
};
