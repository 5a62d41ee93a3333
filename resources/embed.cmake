# Turns the committed binary tables into a C++ source with one byte array each.
function(embed name path out_var)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "alignas(8) static const unsigned char Data_${name}[${size}] = {${bytes}};\n" PARENT_SCOPE)
endfunction()

embed(R11 ${R11} r11)
embed(R17 ${R17} r17)
embed(NNUE ${NNUE} nnue)
file(WRITE ${OUT} "// Generated at build time from resources/*.bin; do not edit.\n#include <cstddef>\n#include \"platform/Resources.h\"\n\n${r11}${r17}${nnue}\nconst TResource BuiltInResources[] = {\n  {\"R11\", Data_R11, sizeof(Data_R11)},\n  {\"R17\", Data_R17, sizeof(Data_R17)},\n  {\"NNUE\", Data_NNUE, sizeof(Data_NNUE)},\n};\nconst size_t BuiltInResourceCount = 3;\n")
