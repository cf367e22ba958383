// libzip on archives held in memory.
#include "zip_file.h"

#include <memory>
#include <zip.h>

namespace {

// The archive is only read, so it is discarded rather than closed, which writes nothing back.
// Discarding also releases the source the archive took over when it opened.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

std::optional<ZippedFile> only_file_of_zip(const std::string& archive, std::uintmax_t limit, std::string& failure) {
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows the caller's bytes without copying or freeing them, so archive must
    // outlive zip, which it does here as zip is local.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    std::unique_ptr<zip_t, ArchiveCloser> zip(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    zip_error_fini(&error);
    if (!zip) {
        // libzip takes the source over only when the open succeeds; after a failed open it is
        // still ours to release.
        if (source) zip_source_free(source);
        failure = "files: це не архів zip";
        return std::nullopt;
    }
    std::optional<zip_uint64_t> only;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t k = 0; k < count; ++k) {
        const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(k), 0);
        // Folder entries end in a slash and do not count; an entry with no name or an empty one
        // still counts as a file.
        if (name != nullptr && *name != '\0' && name[std::char_traits<char>::length(name) - 1] == '/') continue;
        if (only) {
            failure = "files: в архіві має бути рівно один файл";
            return std::nullopt;
        }
        only = static_cast<zip_uint64_t>(k);
    }
    if (!only) {
        failure = "files: в архіві немає файлу";
        return std::nullopt;
    }
    zip_stat_t stat;
    // libzip marks which fields of stat it filled in, and without a known size neither the limit
    // nor the buffer below could be worked out.
    if (zip_stat_index(zip.get(), *only, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        failure = "files: не вдалося прочитати архів";
        return std::nullopt;
    }
    // This comes before the buffer is made, so a huge declared size costs no memory: at most limit
    // + 1 bytes are ever reserved.
    if (stat.size > limit) {
        failure = "файл більший за " + std::to_string(limit) + " байтів";
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip.get(), *only, 0));
    if (!file) {
        failure = "files: не вдалося прочитати файл архіву (шифрування чи невідомий спосіб стиснення)";
        return std::nullopt;
    }
    ZippedFile read;
    read.name = stat.valid & ZIP_STAT_NAME ? stat.name : "";
    // One byte past the size it declared: a file that is more than it says
    // is refused rather than read without end.
    read.bytes.resize(static_cast<size_t>(stat.size) + 1);
    zip_int64_t got = 0;
    // One read may return less than was asked for, so reading goes on until the data ends or the
    // buffer is full. With 5 bytes declared the buffer holds 6: a got of 3 or of 6 is refused
    // below, and only 5 passes.
    while (got < static_cast<zip_int64_t>(read.bytes.size())) {
        const zip_int64_t n = zip_fread(file.get(), read.bytes.data() + got, read.bytes.size() - static_cast<size_t>(got));
        if (n < 0) {
            failure = "files: архів пошкоджено";
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    if (static_cast<zip_uint64_t>(got) != stat.size) {
        failure = "files: архів пошкоджено";
        return std::nullopt;
    }
    read.bytes.resize(static_cast<size_t>(got));
    return read;
}

std::string zip_of(const ZippedFile& file) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr) return {};
    // zip_close releases the archive's hold on target; this second hold keeps the finished bytes
    // there to be read back.
    zip_source_keep(target);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    std::string bytes;
    if (zip != nullptr) {
        zip_source_t* content = zip_source_buffer(zip, file.bytes.data(), file.bytes.size(), 0);
        const bool added = content != nullptr && zip_file_add(zip, file.name.c_str(), content, ZIP_FL_ENC_UTF_8) >= 0;
        // Once added, the content belongs to the archive, so it is released here only when the
        // adding failed.
        if (!added && content != nullptr) zip_source_free(content);
        if (added && zip_close(zip) == 0) {
            zip_stat_t stat;
            if (zip_source_stat(target, &stat) == 0 && zip_source_open(target) == 0) {
                bytes.resize(static_cast<size_t>(stat.size));
                if (zip_source_read(target, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) bytes.clear();
                zip_source_close(target);
            }
        } else {
            // Reached when the file was not added and also when zip_close failed, since a failed
            // close leaves the archive open.
            zip_discard(zip);
        }
    }
    zip_source_free(target);
    return bytes;
}
