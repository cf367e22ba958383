// The checks of a jury's reference files: "SQROOT.DAT", "SQROOT.ORI" and
// "DETAILS.ORI", each read with the text layer exactly as root_solver,
// root_checker and details_checker read it, and every place where what they
// would read differs from what the jury meant reported as a problem; and
// "DETAILS.DAT", the contestants' input of DETAILS, read by the same layer
// in its own strict form (see read_details_data).
//
// For any bytes whatever in the file (binary junk, no line ends, a line of a
// gigabyte, counts of -1 or 65535, a folder or a FIFO in the file's place)
// check_reference_file returns: it never crashes, never waits on anything
// but the file's own bytes, reads the file forwards in a few streaming
// passes with memory bounded by one read block plus a few bytes per test
// read, and gives its problems in the order of the file (line-less ones
// last). Every message is one line of valid UTF-8 without control
// characters: bytes of the file are shown escaped. It never changes the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

struct ReferenceProblem {
    std::string path;     // as it is to be shown
    uint64_t line = 0;    // counted from 1 as an editor counts; 0 when no single line applies
    std::string message;  // Ukrainian, one line
};

enum class ReferenceKind { sqroot_data, sqroot_reference, details_reference, details_data };

// The table of times of one DETAILS test, as details_checker reads it from
// DETAILS.ORI or as DETAILS.DAT gives it, with the editor line of each row.
struct DetailsTable {
    uint16_t detail_count = 0;
    uint64_t line = 0;              // DETAILS.ORI: the test's header; DETAILS.DAT: its n
    std::vector<int32_t> times;     // row by row: machine m's time of detail d at m * n + d (from 0)
    std::vector<uint64_t> row_lines;
    bool faulty = false;            // a problem was noted in the test's own lines: not worth comparing
};

// Tables are kept for at most the tests details_checker judges.
inline constexpr size_t most_tables_kept = 20;

// What the judging programs make of a reference file, for the checks across
// files and for the dry run.
struct DetailsTestRead {
    uint16_t detail_count = 0;
    uint16_t optimum = 0;
    uint8_t points = 0;       // the low 8 bits that details_checker keeps
    uint16_t least_time = 0;
    std::vector<int> schedule;  // detail of each machine, reaching least_time
};

struct ReferenceFacts {
    bool read = false;  // the file could be opened and was read
    // SQROOT.DAT
    bool solver_stops = false;  // root_solver would stop on a token that is not a number
    uint16_t data_count = 0;
    std::vector<uint64_t> data_test_lines;  // the line of each test's N
    // SQROOT.ORI
    bool checker_stops = false;  // root_checker would stop with a run-time error while reading it
    int32_t reference_count = 0;   // as root_checker keeps it
    uint64_t count_line = 0;
    std::vector<int16_t> points;         // per test read
    std::vector<uint64_t> answer_lines;  // per test read: the line of its answer
    // DETAILS.ORI
    bool details_complete = false;  // every test promised was read (possibly as zeros past the end)
    std::vector<DetailsTestRead> details_tests;
    size_t header_value_problems = 0;  // problems of an optimum or of points, which leave the tables as meant
    // DETAILS.ORI and DETAILS.DAT
    int32_t details_count = -1;         // the test count, as details_checker keeps it for DETAILS.ORI; -1: none read
    std::vector<DetailsTable> tables;   // of the first most_tables_kept tests read
};

struct ReferenceCheck {
    std::vector<ReferenceProblem> problems;
    ReferenceFacts facts;
};

ReferenceCheck check_reference_file(ReferenceKind kind, const std::filesystem::path& file,
                                    const std::string& shown_path);

// Writes the answer lines of "SQROOT.ORI" as root_checker reads them, each
// followed by CR LF, for every test the file holds up to its count (or up to
// where root_checker would stop reading it); false when the file cannot be
// opened (failure says why).
bool write_reference_answers(const std::filesystem::path& file, std::ostream& out, std::string& failure);
