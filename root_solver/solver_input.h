// Reading a test of SQROOT.DAT and fixing its starting point and number of
// Newton steps; shared by root_solver and the plain solver kept with its
// tests, which differ only in how they compute with the numbers.
#pragma once

#include <cstdint>

// A number of SQROOT.DAT: the first token of its line, kept as its low 16
// bits; the rest of the line is passed over.
uint16_t read_number_line();

// bit_length, initial_guess and iteration_count of the current test from
// radicand and decimal_places. m = 3 D + (bit_length div 2) + 4 is formed in
// 16-bit unsigned arithmetic: a step above 65535 stops the program with
// run-time error 215 before anything of the test is written.
void choose_step_count();
