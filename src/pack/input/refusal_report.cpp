// The lines of a refused run (see refusal_report.h).
#include "pack/input/refusal_report.h"

#include <algorithm>

namespace ruvedi::pack {

// The name is shell-quoted, and '*', '?', '[' and '\' get a backslash so fnmatch reads them
// literally. A quote closes, escapes and reopens the quoting. "a*b's" gives --exclude
// './a\*b'\''s'; the "./" anchors it to that one path.
std::string exclude_option_for(const std::string& stored_name) {
  std::string quoted = "'./";
  for (char c : stored_name) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') quoted += '\\';
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return "--exclude " + quoted + "'";
}

std::vector<std::string> refusal_lines(const std::vector<InputProblem>& problems) {
  using WayOut = InputProblem::WayOut;
  std::vector<std::string> lines;
  // Only the first kShownProblems messages are listed, and only those contribute --exclude
  // options.
  const size_t shown = std::min(problems.size(), kShownProblems);
  std::vector<std::string> excludes;
  for (size_t i = 0; i < shown; ++i) {
    lines.push_back(problems[i].message);
    if (problems[i].way_out == WayOut::kExclude) excludes.push_back(exclude_option_for(problems[i].exclude_name));
  }
  // Problems past the cap are counted, not shown.
  if (problems.size() > shown) lines.push_back("and " + std::to_string(problems.size() - shown) + " more");

  if (!excludes.empty()) {
    std::string options;
    for (const std::string& option : excludes) options += (options.empty() ? "" : " ") + option;
    // The options are joined by spaces into one line, with the verb matching the count.
    lines.push_back(options + (excludes.size() == 1 ? " leaves it out" : " leave these out"));
  }
  // The case-clash hint looks at every problem, including those not shown.
  if (std::any_of(problems.begin(), problems.end(),
                  [](const InputProblem& p) { return p.way_out == WayOut::kAllowCaseClashes; }))
    lines.push_back("--allow-case-clashes packs names that differ only in letter case");
  return lines;
}

}  // namespace ruvedi::pack
