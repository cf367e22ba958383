// The program headers are read from the file with bounded reads only, as a
// contestant's executable may be anything: every size and offset is checked
// before it is used, and a sum that would overflow gives none.
#include "program_image.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr std::uint64_t page = 4096;
// More program headers than any linker writes: a header that claims more is
// not read.
constexpr unsigned most_headers = 4096;

bool read_at(int descriptor, void* bytes, size_t size, std::uint64_t offset) {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
        ssize_t received = pread(descriptor, at, size, static_cast<off_t>(offset));
        if (received <= 0) return false;
        at += received;
        size -= static_cast<size_t>(received);
        offset += static_cast<std::uint64_t>(received);
    }
    return true;
}

// Sums the memory of the PT_LOAD headers of an ELF class (Elf64 or Elf32
// types), from each one's page start to its end rounded up.
template <typename Header, typename ProgramHeader>
std::optional<std::uint64_t> loaded_bytes(int descriptor) {
    Header header;
    if (!read_at(descriptor, &header, sizeof header, 0)) return std::nullopt;
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum > most_headers) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (unsigned k = 0; k < header.e_phnum; ++k) {
        ProgramHeader segment;
        if (!read_at(descriptor, &segment, sizeof segment, header.e_phoff + std::uint64_t{k} * sizeof segment)) {
            return std::nullopt;
        }
        if (segment.p_type != PT_LOAD) continue;
        const std::uint64_t start = segment.p_vaddr / page * page;
        const std::uint64_t end = std::uint64_t{segment.p_vaddr} + segment.p_memsz;
        if (end < segment.p_vaddr || end > UINT64_MAX - page) return std::nullopt;
        const std::uint64_t size = (end + page - 1) / page * page - start;
        if (total > UINT64_MAX - size) return std::nullopt;
        total += size;
    }
    return total;
}

struct Descriptor {
    int value;
    ~Descriptor() {
        if (value >= 0) close(value);
    }
};

}  // namespace

std::optional<std::uint64_t> loaded_image_bytes(const std::filesystem::path& program) {
    Descriptor file{open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.value < 0) return std::nullopt;
    unsigned char identity[EI_NIDENT];
    if (!read_at(file.value, identity, sizeof identity, 0) || std::memcmp(identity, ELFMAG, SELFMAG) != 0) {
        return std::nullopt;
    }
    // Only the machine's own byte order: a program of another cannot run here.
    if (identity[EI_DATA] != ELFDATA2LSB) return std::nullopt;
    if (identity[EI_CLASS] == ELFCLASS64) return loaded_bytes<Elf64_Ehdr, Elf64_Phdr>(file.value);
    if (identity[EI_CLASS] == ELFCLASS32) return loaded_bytes<Elf32_Ehdr, Elf32_Phdr>(file.value);
    return std::nullopt;
}
