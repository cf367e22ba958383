// The program-wide variables of details_checker, zero at start.
#include "details_state.h"

CheckerFrame<DetailsTraits> frame;

uint16_t detail_count;
uint16_t optimal_time;
uint16_t test_worth;

uint16_t time_table[max_detail_count + 1][max_detail_count + 1];
bool detail_taken[max_detail_count + 1];

uint16_t schedule_time;
int32_t claimed_time;
uint16_t solution_line;
ShortString line_buffer;
