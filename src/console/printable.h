// Names and paths as they may be shown: a name from an archive is outside
// input, and printed as it stands it could move the cursor, clear the screen
// or fake lines of output.
#pragma once

namespace ruvedi {

// A copy of text with every byte below 0x20 and the byte 0x7F shown as '?'
// (tab, line feed and carriage return too), and the UTF-8 form of a C1
// control (C2 80 to C2 9F, where C2 9B acts as ESC [) as one '?'. Any other
// byte from 0x80 up stays: UTF-8 names read as they should, and in DOS names
// such bytes are letters. The copy lives in one of three static buffers
// used in turn, so up to three can stand in one printf. Text longer than
// 2047 bytes is cut there (no name, path or command of the program is longer:
// a command is shown whole before it is run).
const char* printable(const char* text);

// Whether text starts with the UTF-8 form of a C1 control (two bytes).
bool starts_c1_control(const char* text);

}  // namespace ruvedi
