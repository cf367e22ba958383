// What a compiled program asks of memory before it runs a single
// instruction: the segments its ELF file has the system load (code, data,
// and the zero-filled static arrays), which no run within a smaller memory
// limit can hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// The bytes of memory the program's loadable segments (PT_LOAD) take, each
// rounded out to whole pages; none when the file is not an ELF program that
// can be read (a script, a file cut short, segments past any memory).
std::optional<std::uint64_t> loaded_image_bytes(const std::filesystem::path& program);
