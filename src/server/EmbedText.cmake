# Writes OUTPUT, a C++ source defining SYMBOL as the bytes of INPUT followed by
# a terminating zero. Run with cmake -P at build time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${name} at build time; do not edit.\n"
  "#include \"server/Resources.h\"\n\n"
  "const unsigned char ${SYMBOL}[] = {\n    ${bytes}0x00};\n")
