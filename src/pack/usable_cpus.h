// How many CPUs the packer may keep busy: the default number of workers.
//
// The machine's online CPUs overstate it wherever the process is confined:
// by its affinity mask (taskset, a container's cpuset) or by a cgroup CPU
// quota (a container limited to 1.5 CPUs on a machine of 64). Workers beyond
// what the quota pays for only wait their turn, each holding a part's buffers.
#pragma once
#include <optional>
#include <string_view>

namespace ruvedi::pack {

// The CPUs in this process's affinity mask, lowered to its cgroup CPU quota
// where one is set (on its own cgroup or any above it, cgroup v2's cpu.max or
// v1's cpu.cfs_quota_us), and at least 1.
unsigned usable_cpus();

// The CPUs a quota pays for: quota / period rounded up, at least 1; nothing
// for no quota (a negative quota, as v1 writes it) or a period that is not
// positive.
std::optional<unsigned> cpus_of_quota(long long quota, long long period);

// The same for the text of cgroup v2's cpu.max: "QUOTA PERIOD", or "max
// PERIOD" for no quota; nothing for text that is neither.
std::optional<unsigned> cpus_of_cpu_max(std::string_view text);

}  // namespace ruvedi::pack
