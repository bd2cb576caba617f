// The program's printf: one formatter feeding either standard output or a
// caller's buffer. Numbers are formatted from their magnitude and sign, so
// the longest (a 64-bit long) needs at most 20 digits.
#include "console/print.h"

#include <cstdint>
#include <cstring>

#include "platform/standard_output.h"

namespace ruvedi {

namespace {

// Where formatted characters go: standard output when text is null.
struct Sink {
  char* text;
  char* end;  // the last usable byte, kept for the terminator
};

void put(Sink& sink, char c) {
  if (sink.text == nullptr)
    platform::output_char(c);
  else if (sink.text < sink.end)
    *sink.text++ = c;
}

void put_padding(Sink& sink, char fill, int count) {
  while (count-- > 0) put(sink, fill);
}

struct Field {
  bool left;
  bool zero;
  int width;
};

// sign is "" or "-"; the zero flag pads between the sign and the digits.
void put_field(Sink& sink, const Field& field, const char* sign, const char* body, int body_length) {
  int sign_length = sign[0] ? 1 : 0;
  int padding = field.width - body_length - sign_length;
  if (!field.left && !field.zero) put_padding(sink, ' ', padding);
  if (sign_length) put(sink, sign[0]);
  if (!field.left && field.zero) put_padding(sink, '0', padding);
  for (int i = 0; i < body_length; ++i) put(sink, body[i]);
  if (field.left) put_padding(sink, ' ', padding);
}

void put_number(Sink& sink, const Field& field, uint64_t magnitude, bool negative, unsigned base) {
  char digits[24];
  int at = sizeof digits;
  do {
    digits[--at] = "0123456789ABCDEF"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  put_field(sink, field, negative ? "-" : "", digits + at, static_cast<int>(sizeof digits) - at);
}

void format_into(Sink& sink, const char* format, va_list arguments) {
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      put(sink, *f);
      continue;
    }
    Field field = {false, false, 0};
    const char* start = f++;
    for (;; ++f) {
      if (*f == '-')
        field.left = true;
      else if (*f == '0')
        field.zero = true;
      else
        break;
    }
    while (*f >= '0' && *f <= '9') field.width = field.width * 10 + (*f++ - '0');
    bool is_long = *f == 'l';
    if (is_long) ++f;
    // Numbers are fetched in one place, as an int or a long: an unsigned
    // argument is passed as its signed twin is (which unsigned conversions
    // undo), and each va_arg costs code.
    // Where a long has 32 bits (Windows), the program's longs are the
    // archive's unsigned 32-bit sizes and CRCs, which must not turn negative.
    int64_t value = 0;
    if (*f == 'c' || *f == 'd' || *f == 'u' || *f == 'X') {
      if (!is_long)
        value = va_arg(arguments, int);
      else if constexpr (sizeof(long) == 4)
        value = static_cast<uint32_t>(va_arg(arguments, long));
      else
        value = va_arg(arguments, long);
    }
    switch (*f) {
      case 's': {
        const char* text = va_arg(arguments, const char*);
        put_field(sink, field, "", text, static_cast<int>(strlen(text)));
        break;
      }
      case 'c': {
        char c = static_cast<char>(value);
        put_field(sink, field, "", &c, 1);
        break;
      }
      case 'd': {
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        put_number(sink, field, magnitude, value < 0, 10);
        break;
      }
      case 'u':
      case 'X': {
        uint64_t magnitude = is_long ? static_cast<uint64_t>(value) : static_cast<uint32_t>(value);
        put_number(sink, field, magnitude, false, *f == 'u' ? 10 : 16);
        break;
      }
      case '%':
        put(sink, '%');
        break;
      default:  // not a conversion this formatter knows: shown as written
        for (const char* c = start; c <= f && *c; ++c) put(sink, *c);
        if (*f == 0) return;
        break;
    }
  }
}

}  // namespace

void print_arguments(const char* format, va_list arguments) {
  Sink sink = {nullptr, nullptr};
  format_into(sink, format, arguments);
}

void print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  print_arguments(format, arguments);
  va_end(arguments);
}

void format_text(char* text, size_t capacity, const char* format, ...) {
  if (capacity == 0) return;
  Sink sink = {text, text + capacity - 1};
  va_list arguments;
  va_start(arguments, format);
  format_into(sink, format, arguments);
  va_end(arguments);
  *sink.text = 0;
}

}  // namespace ruvedi
