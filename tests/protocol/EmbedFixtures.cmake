# Expands a fixture's JSON: every "@bin:NAME@" (quotes included) becomes the
# bytes of the already converted fixture NAME.bin as a JSON array, so that a
# byte-vector field can carry a nested buffer written by flatc as well.
# Usage: cmake -DINPUT=<json> -DOUTPUT=<json> -DBIN_DIR=<dir> -P EmbedFixtures.cmake
file(READ ${INPUT} text)
string(REGEX MATCHALL "\"@bin:[A-Za-z0-9_]+@\"" tokens "${text}")
list(REMOVE_DUPLICATES tokens)
foreach(token IN LISTS tokens)
  string(REGEX REPLACE "\"@bin:([A-Za-z0-9_]+)@\"" "\\1" name "${token}")
  file(READ ${BIN_DIR}/${name}.bin hex HEX)
  string(REGEX MATCHALL ".." pairs "${hex}")
  set(bytes)
  foreach(pair IN LISTS pairs)
    math(EXPR value "0x${pair}")
    list(APPEND bytes ${value})
  endforeach()
  list(JOIN bytes ", " joined)
  string(REPLACE "${token}" "[${joined}]" text "${text}")
endforeach()
file(WRITE ${OUTPUT} "${text}")
