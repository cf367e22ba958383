// The lists the command line takes as one word, their items between commas:
// --points 5,5,10 and --repair bom,crlf.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Every item between commas, as written: an empty list is one empty item,
// and two commas together have an empty item between them, so that the
// caller refuses it by its own rules.
std::vector<std::string> comma_separated(std::string_view list);
