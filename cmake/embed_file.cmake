# Turns the bytes of INPUT into a C++ source OUTPUT that defines
#   extern const unsigned char kEmbeddedStub[]; extern const unsigned long kEmbeddedStubSize;
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from the built stub; do not edit.\n"
"namespace ruvedi::pack {\n"
"extern const unsigned char kEmbeddedStub[] = {\n${bytes}\n};\n"
"extern const unsigned long kEmbeddedStubSize = ${size};\n"
"}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
