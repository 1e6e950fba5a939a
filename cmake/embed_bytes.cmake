# Writes a file's bytes as a C++ array in a header: cmake -DIN=file -DOUT=header -DNAME=symbol -P
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
       bytes "${bytes}")
file(WRITE ${OUT} "// Made by the build from ${IN}; not edited by hand.\n#pragma once\n\n"
     "inline constexpr unsigned char ${NAME}[${size}] = {\n  ${bytes}\n};\n")
