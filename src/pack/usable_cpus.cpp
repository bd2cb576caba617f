// Counting the CPUs the packer may use (see usable_cpus.h).
//
// The cgroup a process belongs to is named in /proc/self/cgroup, one line per
// hierarchy: "0::PATH" for cgroup v2, "N:CONTROLLERS:PATH" for each v1
// hierarchy, of which the one whose controllers include "cpu" holds the
// quota. A hierarchy is mounted (/proc/self/mountinfo) with some folder of it
// as the mount's root, at a mount point: the files of cgroup PATH lie at the
// mount point followed by PATH less that root. A quota on a cgroup higher up
// limits everything below it, so every folder up to the mount point counts.
// Anything that cannot be read means no quota.
#include "pack/usable_cpus.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ruvedi::pack {

namespace {

unsigned affinity_cpus() {
  // The mask may be wider than cpu_set_t's 1024 CPUs: grow until it fits.
  for (size_t cpus = 1024; cpus <= (size_t{1} << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const size_t size = CPU_ALLOC_SIZE(cpus);
    const bool got = sched_getaffinity(0, size, set) == 0;
    const int count = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return count > 0 ? static_cast<unsigned>(count) : 1u;
    if (errno != EINVAL) break;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

std::optional<long long> number_in(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> file_text(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> fields_of(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

bool has_item(const std::string& comma_list, std::string_view item) {
  for (const std::string& part : fields_of(comma_list, ','))
    if (part == item) return true;
  return false;
}

// A mounted cgroup hierarchy: the folder of the hierarchy that is its root,
// and where that folder is mounted.
struct Mount {
  std::string root;
  std::string point;
};

// The mount of the v2 hierarchy (v2 true) or of the v1 hierarchy with the
// cpu controller.
std::optional<Mount> find_mount(bool v2) {
  std::ifstream in("/proc/self/mountinfo");
  // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER_OPTIONS
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields = fields_of(line, ' ');
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || fields.end() - dash < 4) continue;
    const std::string& type = dash[1];
    const bool fits = v2 ? type == "cgroup2" : type == "cgroup" && has_item(dash[3], "cpu");
    if (fits) return Mount{fields[3], fields[4]};
  }
  return std::nullopt;
}

// The CPUs that the quotas on folder and on every folder above it, up to
// mount_point, pay for; nothing without a quota.
template <typename QuotaOf>
std::optional<unsigned> lowest_quota(std::string folder, const std::string& mount_point,
                                     QuotaOf quota_of) {
  std::optional<unsigned> lowest;
  while (true) {
    std::optional<unsigned> here = quota_of(folder);
    if (here && (!lowest || *here < *lowest)) lowest = here;
    if (folder.size() <= mount_point.size()) return lowest;
    folder.erase(folder.rfind('/'));
  }
}

// The folder of cgroup path under the mount, or nothing when the mount does
// not show it.
std::optional<std::string> folder_of(const std::string& path, const Mount& mount) {
  std::string root = mount.root == "/" ? "" : mount.root;
  if (path.compare(0, root.size(), root) != 0) return std::nullopt;
  std::string rest = path.substr(root.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  while (rest.ends_with('/')) rest.pop_back();
  return mount.point + rest;
}

std::optional<unsigned> cgroup_cpus() {
  std::ifstream in("/proc/self/cgroup");
  std::optional<unsigned> lowest;
  auto take = [&lowest](std::optional<unsigned> cpus) {
    if (cpus && (!lowest || *cpus < *lowest)) lowest = cpus;
  };
  for (std::string line; std::getline(in, line);) {
    size_t first = line.find(':');
    size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
    if (!v2 && !has_item(controllers, "cpu")) continue;
    std::optional<Mount> mount = find_mount(v2);
    if (!mount) continue;
    std::optional<std::string> folder = folder_of(path, *mount);
    if (!folder) continue;
    if (v2) {
      take(lowest_quota(*folder, mount->point, [](const std::string& at) {
        std::optional<std::string> text = file_text(at + "/cpu.max");
        return text ? cpus_of_cpu_max(*text) : std::nullopt;
      }));
    } else {
      take(lowest_quota(*folder, mount->point, [](const std::string& at) -> std::optional<unsigned> {
        std::optional<std::string> quota = file_text(at + "/cpu.cfs_quota_us");
        std::optional<std::string> period = file_text(at + "/cpu.cfs_period_us");
        if (!quota || !period) return std::nullopt;
        std::optional<long long> q = number_in(*quota), p = number_in(*period);
        return q && p ? cpus_of_quota(*q, *p) : std::nullopt;
      }));
    }
  }
  return lowest;
}

}  // namespace

std::optional<unsigned> cpus_of_quota(long long quota, long long period) {
  if (quota < 0 || period <= 0) return std::nullopt;
  const long long cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::clamp<long long>(cpus, 1, 1 << 20));
}

std::optional<unsigned> cpus_of_cpu_max(std::string_view text) {
  size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::optional<long long> period = number_in(text.substr(space + 1));
  if (!period) return std::nullopt;
  if (text.substr(0, space) == "max") return std::nullopt;
  std::optional<long long> quota = number_in(text.substr(0, space));
  return quota ? cpus_of_quota(*quota, *period) : std::nullopt;
}

unsigned usable_cpus() {
  unsigned cpus = affinity_cpus();
  std::optional<unsigned> quota = cgroup_cpus();
  return quota ? std::min(cpus, *quota) : cpus;
}

}  // namespace ruvedi::pack
