# Turns the built stubs into a C++ source OUTPUT for the packer: one array per
# machine and the table that src/pack/embedded_stubs.h declares.
#   cmake -DMACHINES=x86_64,aarch64 -DINPUT_x86_64=FILE -DINPUT_aarch64=FILE -DOUTPUT=FILE -P embed_stubs.cmake
string(REPLACE "," ";" machines "${MACHINES}")
set(arrays "")
set(table "")
foreach(machine ${machines})
  file(READ "${INPUT_${machine}}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const uint8_t kStub_${machine}[${size}] = {\n${bytes}\n};\n")
  string(APPEND table "    {\"${machine}\", kStub_${machine}},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from the built stubs; do not edit.\n"
"#include \"pack/output/embedded_stubs.h\"\n"
"namespace ruvedi::pack {\n"
"namespace {\n"
"${arrays}"
"const EmbeddedStub kStubs[] = {\n${table}};\n"
"}  // namespace\n"
"std::span<const EmbeddedStub> embedded_stubs() { return kStubs; }\n"
"}  // namespace ruvedi::pack\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
