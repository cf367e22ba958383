// The server pages' style sheet and script, built into jury from
// jury/serve/serve_page.{css,js} (see jury/CMakeLists.txt).
#pragma once

#include <string_view>

extern const std::string_view serve_page_css;
extern const std::string_view serve_page_js;
