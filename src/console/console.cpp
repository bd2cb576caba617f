// Console primitives. All output goes to standard output; the only console
// input is read_console_line, under the questions.
#include "console/console.h"

#include <cstdarg>
#include <cstring>

#include "console/break_poll.h"
#include "console/print.h"
#include "console/printable.h"
#include "platform/console_io.h"
#include "platform/program.h"
#include "platform/standard_output.h"

namespace ruvedi {

void fatal_error(const char* format, ...) {
  platform::output_char('\n');
  va_list args;
  va_start(args, format);
  print_arguments(format, args);
  va_end(args);
  platform::output_char('\n');
  platform::exit_program(1);
}

int read_console_line(char* buffer, size_t capacity) {
  if (platform::stdin_is_raw_terminal()) fatal_error("Can't accept input in RAW mode.  Try /y switch.");
  platform::flush_standard_output();  // the question must be on the screen before we wait
  size_t kept = 0;
  bool read_any = false;
  for (;;) {
    int c = platform::read_console_char();
    if (c == -2) poll_break();  // a break while waiting for an answer ends the run here
    if (c < 0) {
      if (!read_any) return -1;
      break;
    }
    read_any = true;
    if (c == '\n') break;
    if (c == '\r') continue;  // text-mode input: carriage returns never reach the buffer
    if (kept + 1 < capacity) buffer[kept++] = static_cast<char>(c);
  }
  buffer[kept] = 0;
  return static_cast<int>(kept);
}

int ask_yes_no() {
  static const char* const kKeywords[] = {"NO", "YES", "QUIT"};
  char answer[40];
  for (;;) {
    // The end of input can bring no further answer: it is taken as Quit.
    if (read_console_line(answer, sizeof answer) < 0) platform::exit_program(1);
    char* word = answer;
    while (*word == ' ') ++word;
    if (*word) {
      to_upper_in_place(word);
      size_t length = strlen(word);
      for (int k = 0; k < 3; ++k) {
        if (strncmp(word, kKeywords[k], length) != 0) continue;
        if (k == 0) return 0;
        if (k == 1) return 1;
        platform::exit_program(1);
      }
    }
    print("Yes, No, or Quit? ");
  }
}

void show_comment(const char* text, uint16_t show_control_characters) {
  if (show_control_characters) {
    print("%s", text);
    return;
  }
  // Control characters other than tab, line feed and carriage return are
  // masked, and a C1 control in UTF-8 is one '?' (printable.h), so a comment
  // cannot move the cursor or change colours. DEL and other bytes stay.
  for (const char* c = text; *c; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    bool masked = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    if (starts_c1_control(c)) {
      ++c;  // the pair shows as one '?'
      masked = true;
    }
    platform::output_char(masked ? '?' : static_cast<char>(byte));
  }
}

void to_upper_in_place(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

}  // namespace ruvedi
