// The standings page's skeleton, style sheet and script, built into jury
// from jury/output/standings_page.{html,css,js} (see jury/CMakeLists.txt).
#pragma once

#include <string_view>

extern const std::string_view standings_page_html;
extern const std::string_view standings_page_css;
extern const std::string_view standings_page_js;
