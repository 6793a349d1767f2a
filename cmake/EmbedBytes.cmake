# cmake -DIN=file -DOUT=source.cpp -DNAME=symbol -P EmbedBytes.cmake
# Writes a C++ source that defines NAME as the bytes of IN (a 0 byte follows them)
# and NAMESize as their count.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR count "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}"
     "// Made at build time from ${IN}.\n#include <cstddef>\n"
     "extern const unsigned char ${NAME}[] = {\n${bytes}0};\n"
     "extern const std::size_t ${NAME}Size = ${count};\n")
