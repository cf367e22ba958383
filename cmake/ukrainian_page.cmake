# Puts help2man's own words of a page made in the C locale into Ukrainian, as
# the programs' --help is: its section headings, in the words of help2man's
# own Ukrainian translation, and the month of the title line. help2man would
# give them itself in a Ukrainian locale, which a build machine may not
# have; the page's text is the program's own either way.
#   cmake -DPAGE=... -DENGLISH_MANUAL=... -DMANUAL=... -P ukrainian_page.cmake
file(READ ${PAGE} text)
foreach(pair
    "NAME|НАЗВА" "SYNOPSIS|\"КОРОТКИЙ ОПИС\"" "DESCRIPTION|ОПИС" "OPTIONS|ПАРАМЕТРИ"
    "\"SEE ALSO\"|\"ТАКОЖ ПЕРЕГЛЯНЬТЕ\"")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 english)
  list(GET pair 1 ukrainian)
  string(REPLACE "\n.SH ${english}\n" "\n.SH ${ukrainian}\n" text "${text}")
endforeach()
set(english_months January February March April May June July August September October November December)
set(ukrainian_months січень лютий березень квітень травень червень липень серпень вересень жовтень листопад грудень)
foreach(k RANGE 11)
  list(GET english_months ${k} english)
  list(GET ukrainian_months ${k} ukrainian)
  string(REGEX REPLACE "(\n\\.TH [^\n]* \")${english}( [0-9]+\")" "\\1${ukrainian}\\2" text "${text}")
endforeach()
# The manual's name, which help2man would take in the caller's locale.
string(REGEX REPLACE "(\n\\.TH [^\n]*) \"${ENGLISH_MANUAL}\"\n" "\\1 \"${MANUAL}\"\n" text "${text}")
file(WRITE ${PAGE} "${text}")
