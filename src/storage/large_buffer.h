// Memory for values of tens of megabytes (a shop snapshot and its Base64).
//
// Taking tens of megabytes of fresh memory in 4 KiB pages costs one fault per
// page, and on a virtual machine that costs more than all the work later done
// on the memory (about 0.2 s for 64 MiB, against 15 ms in 2 MiB pages). Large
// buffers therefore ask the system for huge pages before they are first
// touched, where it gives them on request (transparent huge pages in
// "madvise" mode); elsewhere the request is a harmless no-op.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel::storage {

// A string of `size` zero bytes, in huge pages when large.
std::string make_large_string(std::size_t size);

// Asks for huge pages for the whole pages of [data, data + size) when the
// range is large; a hint only.
void advise_huge_pages(void* data, std::size_t size);

// SQLite builds each record it writes whole in memory of its own, so a save
// copies the snapshot once into fresh memory: from the first call on, SQLite's
// large allocations in this process take the same advice. It must come before
// SQLite is first used in the process; when it comes later it does nothing.
void advise_huge_pages_for_sqlite();

}  // namespace vantrel::storage
